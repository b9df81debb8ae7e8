/*
 * Turns the panel's input into changes of the shared currentSet and rangeTop, and reports each
 * action. start sizes the set from rangeTop, and applyRange later resizes it for a typed range
 * rounded up to whole bytes. The number actions read their field through numberFromEdit, which
 * bounds the value by the set's present size, then change the set and append its contents to the
 * report. So start has to run before a number is read.
 */
#include "SingleSet.h"

#include "BenchState.h"
#include "Controls.h"
#include "ReportAppend.h"
#include "Texts.h"

#include <QLabel>
#include <QLineEdit>
#include <climits>

using Omniums::TarrSet;

namespace {

void message(const QString& text) {
    Omniums::showMessage(toU16(text));
}

/// "The TarrSet type declared in unit Omniums allows to register ..." for a set of that length.
QString capacityText(std::size_t bytes) {
    // One byte holds eight members: 32 bytes give a capacity of 256 and a largest member of 255.
    const std::size_t capacity = 8 * bytes;
    return QStringLiteral("The TarrSet type declared in unit Omniums allows to register ") +
           QString::number(capacity) +
           QStringLiteral(" sets members.\r\nA numbering of members starts from 0, so the largest "
                          "member will be ") +
           QString::number(capacity - 1) + u'.';
}

/// "Set contains 2 elements: 1, 5\r\nSet constructor: [1,5]" after the given opening.
QString setReport(const QString& opening) {
    // Computed in its own statement because the operands of + have no fixed order: a RangeError
    // for too many members then comes before the constructor text is built.
    const QString described = phraseAndMembers(currentSet);
    return opening + described + QStringLiteral("\r\nSet constructor: ") +
           constructorText(currentSet);
}

} // namespace

SingleSetPanel::SingleSetPanel(const Controls& controls) : ui(controls) {}

// ---- Working range --------------------------------------------------------------------------

void SingleSetPanel::start() {
    // Enough whole bytes to hold the member rangeTop itself: 255 gives 32 bytes, 256 gives 33.
    currentSet.resize(rangeTop / 8u + 1u);
    showCapacity();
    writeField(ui.range, QString::number(rangeTop));
}

void SingleSetPanel::showCapacity() {
    ui.capacity->setText(capacityText(currentSet.size()));
    ui.capacity->adjustSize();
}

// Every check comes before the first change, so a refused or throwing value leaves rangeTop and
// the set as they were. 100 becomes (12 + 1) * 8 - 1 = 103 and 13 bytes; 0 is accepted and becomes
// 7.
void SingleSetPanel::applyRange() {
    const QString typed = ui.range->text();
    const auto value = Omniums::tryStrToInt(toU16(typed));
    if (!value) {
        message(typed + QStringLiteral(" is not a number!"));
        return;
    }
    if (*value < 0) {
        message(QStringLiteral("range should >0, but ") + typed + QStringLiteral(" is not"));
        return;
    }
    // (v div 8 + 1) * 8 - 1 in 32-bit arithmetic, stored into a 16-bit number.
    const std::int64_t product = (std::int64_t{*value} / 8 + 1) * 8;
    // Reached from 2147483640 upwards, where the product is 2147483648. Smaller values whose top
    // exceeds 65535 give the RangeError below: 65535 still passes, 65536 would give 65543.
    if (product > INT32_MAX)
        throw Omniums::OverflowError();
    const std::int64_t top = product - 1;
    if (top > UINT16_MAX)
        throw Omniums::RangeError();
    rangeTop = static_cast<std::uint16_t>(top);
    writeField(ui.range, QString::number(rangeTop));
    // The top is one less than a multiple of 8, so the division is exact. The unsigned 1 widens
    // the sum, and 65535 gives 8192 bytes instead of wrapping to 0.
    currentSet.resize((rangeTop + 1u) / 8u);
    showCapacity();
}

// ---- Single-set actions ---------------------------------------------------------------------

int numberFromEdit(QLineEdit* edit, int substitute) {
    const auto number = Omniums::tryStrToInt(toU16(edit->text()));
    // Taken from the set's size and not from rangeTop, so the bound fits the bytes that are really
    // there.
    const std::int64_t largest = 8 * static_cast<std::int64_t>(currentSet.size()) - 1;
    if (number && *number >= 0 && *number <= largest)
        return *number;
    if (!number) {
        message(QStringLiteral("The text does not represent a number!;\r\nAs a substitut 0 will be "
                               "returned"));
        writeField(edit, QString::number(substitute));
        return 0;
    }
    if (*number < 0) {
        message(QStringLiteral("The number must be >0!\r\n") + QString::number(substitute) +
                QStringLiteral(" will be returned instead"));
        writeField(edit, QString::number(substitute));
        return 0;
    }
    message(
        QStringLiteral("The number should be > 0 and < ") + QString::number(largest) +
        QStringLiteral("!\r\n instead ") + QString::number(largest) +
        QStringLiteral(" will be returned.\r\nIncrease the size of the TarrSet type if it is nt "
                       "enough.\r\nRemember, that enlarging of the type by 1 byte enables "
                       "enlarging a set by  8 elements"));
    writeField(edit, QString::number(largest));
    return static_cast<int>(largest);
}

void SingleSetPanel::clearNumber() {
    // A line edit selects its whole text whenever it gets the focus by the keyboard.
    ui.number->clear();
}

void SingleSetPanel::setToNumber() {
    // Emptied before the number is read, so text that is no number still ends in a set holding 0
    // alone.
    Omniums::emptyOmnium(currentSet);
    const int number = numberFromEdit(ui.number, 0);
    Omniums::IncludeToOmnium(currentSet, static_cast<std::uint32_t>(number));
    appendReport(QStringLiteral("\r\nAction: \"Enter edit\"."));
    appendReport(QStringLiteral("Set contents - ") + phraseAndMembers(currentSet));
}

void SingleSetPanel::includeNumber() {
    // The action takes its number before numberFromEdit can show a message. Refused input does not
    // cancel it: "abc" shows the message and then includes 0.
    const std::uint16_t action = raiseActionCounter();
    const int number = numberFromEdit(ui.number, 0);
    Omniums::IncludeToOmnium(currentSet, static_cast<std::uint32_t>(number));
    appendReport(QStringLiteral("\r\n") + QString::number(action) +
                 QStringLiteral(". Action: \"Include\""));
    appendReport(setReport(QStringLiteral("Set contains ")));
}

void SingleSetPanel::excludeNumber() {
    const std::uint16_t action = raiseActionCounter();
    // As with including, a replaced number is acted on: "abc" excludes 0.
    const int number = numberFromEdit(ui.number, 0);
    Omniums::excludeFromOmnium(static_cast<std::uint32_t>(number), currentSet);
    appendReport(QStringLiteral("\r\n") + QString::number(action) +
                 QStringLiteral(". Action: \"Exclude\""));
    appendReport(setReport(QStringLiteral("The set contains ")));
}

void SingleSetPanel::clearSet() {
    const std::uint16_t action = raiseActionCounter();
    Omniums::emptyOmnium(currentSet);
    appendReport(setReport(QString::number(action) + QStringLiteral(". EmptySet; Set contains ")));
}

void SingleSetPanel::showKey(char16_t key) {
    // Only the low byte of the code is shown: "A" gives 65, while U+0416 (1046) gives 22.
    message(QString(QChar(key)) + QStringLiteral("  ") + QString::number(key % 256));
}
