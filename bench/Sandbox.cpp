// The handlers of the "Independent sandbox" group box.
#include "Sandbox.h"

#include "ByteForm.h"
#include "Controls.h"
#include "OmniumTestUnit1.h"
#include "ReportArea.h"
#include "Texts.h"

#include <QLabel>
#include <QLineEdit>
#include <utility>

using Omniums::TarrSet;

namespace {

// A byte-form text holds at most this many values.
constexpr std::size_t workingSize = 8192;

const QString separator = QStringLiteral("\r\n") + QString(59, u'-');

/// Weighs a report entry of about length characters before it is built: the entry itself and
/// the report area's copy of it.
void weighEntry(qsizetype length) {
    Omniums::ensureMemoryFor(2 * static_cast<std::size_t>(length) * sizeof(QChar));
}

/// Parses the constructor of Edit2 into sandboxSet and shows it in the other fields; ending
/// closes the report entry.
void constructorAction(TForm1& form, const QString& ending) {
    raiseActionCounter();
    const QString given = form.Edit2->text();
    std::u16string cleaned = toU16(given);
    TarrSet parsed;
    Omniums::OmniumConstructor(cleaned, parsed);
    sandboxSet = std::move(parsed);
    const QString members = membersText(sandboxSet);
    writeField(form.Edit3, fromU16(cleaned));
    writeField(form.Edit4, constructorText(sandboxSet));
    appendReport(separator);
    weighEntry(given.size() + members.size() + 100);
    appendReport(QString::number(actionCounter) +
                 QStringLiteral(". On the basis of a set constructor \r\n") + given +
                 QStringLiteral("\r\nwas created a set \r\n") + members + ending);
    {
        // The given text is parsed once more, so the parser's messages come twice.
        std::u16string again = toU16(given);
        TarrSet counted;
        Omniums::OmniumConstructor(again, counted);
        appendReport(QStringLiteral("Card set=") + QString::number(Omniums::cardOmnium(counted)));
    }
    writeField(form.Edit5, byteFormText(sandboxSet));
    weighEntry(form.Edit5->text().size());
    appendReport(form.Edit5->text());
}

} // namespace

QString constructorHint() {
    return QStringLiteral("Define a set with set constructor, e.g. like [12..8,9,23]");
}

QString sandboxHint() {
    return QStringLiteral("Range of collected numbers is here stated automatically and does not "
                          "depend on this parameters stated in the left edit window");
}

void TForm1::Edit2Exit(QObject*) {
    constructorAction(*this, QStringLiteral("\r\n written in the omnium form is: "));
}

void TForm1::Edit2KeyPress(QObject*, char16_t& Key) {
    if (Key == u'\r')
        Edit2Exit(Edit2);
}

void TForm1::Button6Click(QObject*) {
    constructorAction(*this, QStringLiteral("\r\n written in the omnium form, is: "));
}

void TForm1::Edit5Exit(QObject*) {
    const QString given = Edit5->text();
    sandboxSet.resize(workingSize);
    sandboxSet.shrink_to_fit(); // a constructor's set may have held far more
    const ByteFormReading reading = readByteForm(given, sandboxSet);
    if (reading.refusedRun) {
        weighEntry(reading.refusedRun->size() + 500); // the message and its copy
        Omniums::showMessage(toU16(byteFormRefusal(*reading.refusedRun, Label5->text())));
        return;
    }
    sandboxSet.resize(reading.count);

    const QString constructor = constructorText(sandboxSet);
    writeField(Edit4, constructor);
    const QString byteForm = byteFormText(sandboxSet);
    writeField(Edit5, byteForm);
    weighEntry(byteForm.size());
    appendReport(Edit5->text());
    writeField(Edit2, QString());
    writeField(Edit3, QString());

    raiseActionCounter();
    appendReport(QStringLiteral("\r\n") + QString::number(actionCounter) +
                 QStringLiteral(". Action: \"Show content of a set given in omnium form \""));
    const std::uint32_t count = Omniums::cardOmnium(sandboxSet);
    const QString members = membersText(sandboxSet);
    weighEntry(byteForm.size() + members.size() + constructor.size() + 100);
    appendReport(QStringLiteral("The given set, i.e. \"") + byteForm +
                 QStringLiteral("\" contains ") + QString::number(count) +
                 QStringLiteral(" elements.\r\n") + QStringLiteral("Its content is: \"") + members +
                 QStringLiteral("\"\r\nThe set constructor is: ") + constructor);
}

void TForm1::Edit5KeyPress(QObject*, char16_t& Key) {
    if (Key == u'\r')
        Edit5Exit(Edit5);
}

void TForm1::Label5Click(QObject* Sender) {
    Label14Click(Sender);
}

void TForm1::Label8Click(QObject* Sender) {
    Label13Click(Sender);
}

void TForm1::Label13Click(QObject* Sender) {
    writeField(Edit5, Label13->text());
    Edit5Exit(Sender);
}

void TForm1::Label14Click(QObject* Sender) {
    writeField(Edit2, Label14->text());
    Edit2Exit(Sender);
}
