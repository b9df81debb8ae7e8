/*
 * Turns either notation of a set into the same set, sandboxSet, and derives the texts for the
 * fields and the report from it. Both actions read one field, fill sandboxSet, rewrite other
 * fields and then append report entries, weighing the large ones first. sandboxSet and
 * actionCounter live outside the panel, which holds nothing but its widget pointers, so each
 * action replaces the set that the previous one left. The example methods only fill a field; the
 * set changes when an action runs.
 */
#include "Sandbox.h"

#include "BenchState.h"
#include "ByteForm.h"
#include "Controls.h"
#include "ReportAppend.h"
#include "Texts.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <utility>

using Omniums::TarrSet;

namespace {

// A byte-form text holds at most this many values.
constexpr std::size_t workingSize = 8192;

/// Weighs a report entry of about length characters before it is built: the entry itself and
/// the report area's copy of it.
void weighEntry(qsizetype length) {
    // The factor 2 stands for the entry and its copy: 1000 characters of two bytes each ask for
    // 4000 bytes.
    Omniums::ensureMemoryFor(2 * static_cast<std::size_t>(length) * sizeof(QChar));
}

QString sandboxHint() {
    return QStringLiteral("Range of collected numbers is here stated automatically and does not "
                          "depend on this parameters stated in the left edit window");
}

} // namespace

QString constructorHint() {
    return QStringLiteral("Define a set with set constructor, e.g. like [12..8,9,23]");
}

// Copies the pointers without taking ownership, so the widgets must outlive the panel's use of
// them.
SandboxPanel::SandboxPanel(const Controls& controls) : ui(controls) {}

void SandboxPanel::start() {
    ui.constructorField->setToolTip(constructorHint());
    ui.box->setToolTip(sandboxHint());
    ui.note->setText(QString());
    ui.remark->setText(QString());
}

void SandboxPanel::constructorAction(From from) {
    raiseActionCounter();
    const QString given = ui.constructorField->text();
    // The parser rewrites its argument in place, so it gets a copy; given stays as typed for the
    // report.
    std::u16string cleaned = toU16(given);
    TarrSet parsed;
    Omniums::OmniumConstructor(cleaned, parsed);
    sandboxSet = std::move(parsed);
    const QString members = membersText(sandboxSet);
    writeField(ui.cleanedField, fromU16(cleaned));
    writeField(ui.rebuiltField, constructorText(sandboxSet));
    appendReport(reportSeparator());
    weighEntry(given.size() + members.size() + 100);
    const QString ending = from == From::button
                               ? QStringLiteral("\r\n written in the omnium form, is: ")
                               : QStringLiteral("\r\n written in the omnium form is: ");
    appendReport(QString::number(actionCounter) +
                 QStringLiteral(". On the basis of a set constructor \r\n") + given +
                 QStringLiteral("\r\nwas created a set \r\n") + members + ending);
    {
        // The given text is parsed once more, so the parser's messages come twice.
        std::u16string again = toU16(given);
        // A set of its own leaves sandboxSet untouched, and the block frees it before the byte
        // form is built.
        TarrSet counted;
        Omniums::OmniumConstructor(again, counted);
        appendReport(QStringLiteral("Card set=") + QString::number(Omniums::cardOmnium(counted)));
    }
    const QString byteForm = byteFormText(sandboxSet);
    writeField(ui.byteFormField, byteForm);
    weighEntry(byteForm.size());
    appendReport(byteForm);
}

void SandboxPanel::byteFormAction() {
    const QString given = ui.byteFormField->text();
    // The reader gets a set of 8192 values to fill; the set is cut to the values read once the
    // text is accepted.
    sandboxSet.resize(workingSize);
    sandboxSet.shrink_to_fit(); // a constructor's set may have held far more
    const ByteFormReading reading = readByteForm(given, sandboxSet);
    if (reading.refusedRun) {
        weighEntry(reading.refusedRun->size() + 500); // the message and its copy
        Omniums::showMessage(
            toU16(byteFormRefusal(*reading.refusedRun, ui.constructorLabel->text())));
        // A refused text leaves here before any field, the counter or the report is touched, so it
        // stays in its field to be corrected.
        return;
    }
    sandboxSet.resize(reading.count);

    const QString constructor = constructorText(sandboxSet);
    writeField(ui.rebuiltField, constructor);
    const QString byteForm = byteFormText(sandboxSet);
    writeField(ui.byteFormField, byteForm);
    weighEntry(byteForm.size());
    appendReport(byteForm);
    // The set now comes from the byte form, so an earlier constructor text would no longer
    // describe it.
    writeField(ui.constructorField, QString());
    writeField(ui.cleanedField, QString());

    raiseActionCounter();
    appendReport(QStringLiteral("\r\n") + QString::number(actionCounter) +
                 QStringLiteral(". Action: \"Show content of a set given in omnium form \""));
    const std::uint32_t count = Omniums::cardOmnium(sandboxSet);
    const QString members = membersText(sandboxSet);
    // The 100 covers the fixed phrases, 88 characters, and a count of up to ten digits.
    weighEntry(byteForm.size() + members.size() + constructor.size() + 100);
    appendReport(QStringLiteral("The given set, i.e. \"") + byteForm +
                 QStringLiteral("\" contains ") + QString::number(count) +
                 QStringLiteral(" elements.\r\n") + QStringLiteral("Its content is: \"") + members +
                 QStringLiteral("\"\r\nThe set constructor is: ") + constructor);
}

void SandboxPanel::takeConstructorExample() {
    writeField(ui.constructorField, ui.constructorExample->text());
}

void SandboxPanel::takeByteFormExample() {
    writeField(ui.byteFormField, ui.byteFormExample->text());
}
