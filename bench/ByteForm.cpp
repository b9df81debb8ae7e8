/*
 * Turns the bytes of a set into decimal text in parentheses and reads such text back. Writing
 * measures the exact length first, then fills one string of that length. Reading is looser than
 * writing: it collects runs of ASCII digits and skips whatever lies between them, so "-5" gives 5.
 * A run above 255 is handed back in the result instead of being thrown, and byteFormRefusal words
 * the message for it.
 */
#include "ByteForm.h"

#include <cstdint>
#include <string_view>

using Omniums::TarrSet;

namespace {

// Narrower than QChar::isDigit, which also accepts the decimal digits of other scripts.
bool isAsciiDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

/// The reading position: 16 bits, counted from 1.
class Position {
public:
    std::size_t index() const { return value_ - 1u; }
    void advance() {
        // The character at index 65534 can be looked at but not passed, so a digit there raises
        // the error even where the text ends with it.
        if (value_ == UINT16_MAX)
            throw Omniums::OverflowError();
        ++value_;
    }

private:
    std::uint16_t value_ = 1;
};

} // namespace

std::size_t byteFormLength(const TarrSet& set) {
    if (set.empty())
        return 2;
    // One digit per byte, one more from 10 on, another from 100 on; ", " between values.
    std::size_t digits = set.size();
    for (const std::uint8_t byte : set)
        digits += static_cast<std::size_t>(byte >= 10) + static_cast<std::size_t>(byte >= 100);
    // For 0, 9, 66: 4 digits, 2 separators of 2 characters and 2 brackets make 10. The empty set
    // has returned above, as size() - 1 would wrap round for it.
    return digits + 2 * (set.size() - 1) + 2;
}

QString byteFormText(const TarrSet& set) {
    const std::size_t length = byteFormLength(set);
    Omniums::ensureMemoryFor(length * sizeof(QChar));
    // The writes below have no bounds check and rely on byteFormLength, so a change to the format
    // must be made in both functions.
    QString text(static_cast<qsizetype>(length), Qt::Uninitialized);
    QChar* out = text.data();
    *out++ = u'(';
    bool first = true;
    for (const std::uint8_t byte : set) {
        if (!first) {
            *out++ = u',';
            *out++ = u' ';
        }
        first = false;
        if (byte >= 100)
            *out++ = QChar(u'0' + byte / 100);
        // Tests the whole byte, not its tens digit, so that 105 keeps its middle 0.
        if (byte >= 10)
            *out++ = QChar(u'0' + byte / 10 % 10);
        *out++ = QChar(u'0' + byte % 10);
    }
    *out++ = u')';
    Q_ASSERT(out == text.data() + text.size());
    return text;
}

ByteFormReading readByteForm(QStringView text, TarrSet& set) {
    // The first look at the text is at its first character.
    if (text.isEmpty())
        throw Omniums::RangeError();
    const auto length = static_cast<std::size_t>(text.size());
    ByteFormReading reading;
    Position pos;
    for (;;) {
        while (pos.index() < length && !isAsciiDigit(text[static_cast<qsizetype>(pos.index())]))
            pos.advance();
        const std::size_t start = pos.index();
        while (pos.index() < length && isAsciiDigit(text[static_cast<qsizetype>(pos.index())]))
            pos.advance();
        const QStringView run =
            text.sliced(static_cast<qsizetype>(start), static_cast<qsizetype>(pos.index() - start));

        // The run can be empty only on the first pass, for a text without digits; a later pass
        // starts only where a digit lies ahead.
        const std::int32_t value = Omniums::strToInt(std::u16string_view(
            reinterpret_cast<const char16_t*>(run.utf16()), static_cast<std::size_t>(run.size())));
        if (value > 255) {
            reading.refusedRun = run.toString();
            return reading;
        }
        // Checked after the 255 limit, so a run too large for a byte is reported as refused even
        // when the set is already full.
        if (reading.count >= set.size())
            throw Omniums::RangeError();
        set[reading.count++] = static_cast<std::uint8_t>(value);

        // Whatever follows the last run is not read.
        const QStringView rest = text.sliced(static_cast<qsizetype>(pos.index()));
        // Looks ahead without moving pos, so that a long tail without digits cannot push the
        // 16-bit position past its end.
        bool digitFollows = false;
        for (const QChar c : rest) {
            if (isAsciiDigit(c)) {
                digitFollows = true;
                break;
            }
        }
        if (!digitFollows)
            return reading;
    }
}

QString byteFormRefusal(QStringView run, QStringView caption) {
    QString text =
        QStringLiteral("No number can be greater than 255 here, whereas you have written \"");
    text.append(run);
    text.append(QStringLiteral("\".\r\n"));
    text.append(QStringLiteral(
        "It is so, because in this window we deliver a set recorded in the omnium format,\r\n"));
    text.append(QStringLiteral("where needed memory is overlapped with one-byte pieces, and we "
                               "want to see its content written as"));
    text.append(QStringLiteral(" a pascal set constructor.\r\nThis record will not be "
                               "processed.\r\n"));
    text.append(QStringLiteral("Note: it does not mean, that there are some restriction on "
                               "gathered values, try with \""));
    text.append(caption);
    text.append(QStringLiteral("\" to build sets containing any integer values"));
    return text;
}
