/*
 * Converts texts between the library and Qt, weighing the memory before each copy, and words a
 * set's size and members for display.
 */
#include "Texts.h"

#include <cstdint>

QString fromU16(const std::u16string& text) {
    Omniums::ensureMemoryFor(text.size() * sizeof(char16_t));
    // QChar is one 16-bit unit, so the units are copied unchanged.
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

QString cardinalityWords(const Omniums::TarrSet& set) {
    const std::uint32_t count = Omniums::cardOmnium(set);
    // 65535 members pass; a full set of 8192 bytes has 65536 and throws.
    if (count > UINT16_MAX) // the count is kept in 16 bits
        throw Omniums::RangeError();
    const char* words = count == 0 ? " elements" : count == 1 ? " element: " : " elements: ";
    return QString::number(count) + QLatin1String(words);
}

QString phraseAndMembers(const Omniums::TarrSet& set) {
    // A separate statement, so the RangeError comes before the long member list is built.
    const QString phrase = cardinalityWords(set);
    return phrase + membersText(set);
}
