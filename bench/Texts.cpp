#include "Texts.h"

QString fromU16(const std::u16string& text) {
    Omniums::ensureMemoryFor(text.size() * sizeof(char16_t));
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

std::u16string toU16(const QString& text) {
    Omniums::ensureMemoryFor(static_cast<std::size_t>(text.size()) * sizeof(char16_t));
    return text.toStdU16String();
}

QString membersText(const Omniums::TarrSet& set) {
    std::u16string text;
    Omniums::OmniumMembersText(set, text);
    return fromU16(text);
}

QString constructorText(const Omniums::TarrSet& set) {
    std::u16string text;
    Omniums::OmniumToConstructor(set, text);
    return fromU16(text);
}
