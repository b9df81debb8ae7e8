// The "Independent sandbox": the byte-form reader and writer on their own, then the constructor
// and byte-form actions driven through the real controls.
#include "ByteForm.h"
#include "window.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <algorithm>
#include <bit>
#include <optional>

using Omniums::TarrSet;

namespace {

// It begins with a line break, so once split it gives two report lines, an empty one and then the
// 59 dashes.
const QString separator = "\r\n" + QString(59, u'-');

/// The lines that the given report entries show, one entry after the other.
QStringList linesOf(std::initializer_list<QString> entries) {
    // Splitting keeps empty parts: an entry that begins with a break gives an empty line first,
    // and an empty entry still gives one line. The expected lists depend on this where a set has
    // no members.
    QStringList lines;
    for (const QString& entry : entries)
        lines += entry.split("\r\n");
    return lines;
}

/// The byte form written the plain way: every value, ", " between them, in parentheses.
QString plainByteForm(const TarrSet& set) {
    // Serves as an independent check on byteFormText, so it must not call that function. An empty
    // set gives "()", because joining no values gives an empty text.
    QStringList values;
    for (const std::uint8_t byte : set)
        values << QString::number(byte);
    return "(" + values.join(", ") + ")";
}

// The run is quoted as it was typed and not as a number, so "0300" keeps its leading zero in the
// message.
QString refusal(const QString& run) {
    return "No number can be greater than 255 here, whereas you have written \"" + run +
           "\".\r\nIt is so, because in this window we deliver a set recorded in the omnium "
           "format,\r\nwhere needed memory is overlapped with one-byte pieces, and we want to see "
           "its content written as a pascal set constructor.\r\nThis record will not be "
           "processed.\r\nNote: it does not mean, that there are some restriction on gathered "
           "values, try with \"Given set constructor\" to build sets containing any integer "
           "values";
}

// excerpt is the cleaned text up to and including the offending comma, previous the character
// before it. For "[1,,2]" these are "1,," and ",".
QString commaMessage(const QString& excerpt, const QString& previous) {
    return "Procedure \"OmniumConstructor\" error: Here \"" + excerpt +
           "\" Comma can follow digits only! (now it follows the \"" + previous + "\")";
}

} // namespace

// ---- The byte-form writer -------------------------------------------------------------------

TEST(ByteFormText, WritesEveryByteAndKnowsItsLengthBeforehand) {
    // The rows cover values of one, two and three digits, zeros at the end, which must not be
    // dropped, and the empty set.
    const std::vector<std::pair<TarrSet, QString>> cases = {
        {{0}, "(0)"},
        {{0, 9, 66}, "(0, 9, 66)"},
        {{4, 0, 0}, "(4, 0, 0)"},
        {{255, 100, 99, 10, 9, 1}, "(255, 100, 99, 10, 9, 1)"},
        {{}, "()"},
    };
    // The length is computed apart from the text, so each row checks both; a change to the
    // separator or the parentheses has to reach both functions.
    for (const auto& [set, text] : cases) {
        EXPECT_EQ(byteFormText(set), text);
        EXPECT_EQ(byteFormLength(set), static_cast<std::size_t>(text.size()));
    }
    // Every value, at the largest size that a byte form can be read back with.
    TarrSet all(8192);
    // 37 is odd, so i * 37 % 256 takes each of the 256 values once in every 256 steps: the 8192
    // bytes hold each value 32 times, with the digit counts well mixed.
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<std::uint8_t>(i * 37 % 256);
    const QString text = byteFormText(all);
    EXPECT_EQ(text, plainByteForm(all));
    EXPECT_EQ(byteFormLength(all), static_cast<std::size_t>(text.size()));
}

// Each 255 takes three digits. With n bytes there are n - 1 separators of two characters and two
// parentheses, so 3n + 2(n - 1) + 2 = 5n, here 1,342,177,275. The text itself is not built, but
// the set alone takes 256 MB.
TEST(ByteFormText, LengthOfTheLargestSetsIsCountedWithoutOverflow) {
    // 268435455 bytes of 255: the largest set that the constructor can give the writer.
    const TarrSet large(268435455, 255);
    EXPECT_EQ(byteFormLength(large), std::size_t{268435455} * 5);
}

// ---- The byte-form reader -------------------------------------------------------------------

struct ReadCase {
    QString text;
    std::size_t size;        // the set's length while reading
    std::vector<int> stored; // the values stored, in order
    // The run of digits that stopped the reading, as written in the text. In the rows below {}
    // means no value, which differs from a present but empty text.
    std::optional<QString> refused;
};

TEST(ReadByteForm, TakesTheRunsOfAsciiDigitsInOrder) {
    // U+0663 and U+FF15 are digits in Unicode but not in ASCII. U+0131 has the low byte 0x31, the
    // code of "1": a reader that cut characters to one byte would take "3", it and "4" for the
    // single run 314.
    const QString arabicThree(QChar(0x0663)), fullwidthFive(QChar(0xFF15)), dotlessI(QChar(0x0131));
    const ReadCase cases[] = {
        {"(0,9, 66)", 8192, {0, 9, 66}, {}},
        {"0 9 66", 8192, {0, 9, 66}, {}},
        {"i.e.  (0,9, 66)", 8192, {0, 9, 66}, {}},
        {"(0,9, 66) ;x)  ", 8192, {0, 9, 66}, {}},
        {"(1,2,34", 8192, {1, 2, 34}, {}},
        {"007", 8192, {7}, {}},
        {"0", 8192, {0}, {}},
        {"255", 8192, {255}, {}},
        {"-5+6", 8192, {5, 6}, {}},
        // Other digits, and a character whose low byte is an ASCII digit, only separate runs.
        {"1" + arabicThree + "2" + fullwidthFive + "3" + dotlessI + "4", 8192, {1, 2, 3, 4}, {}},
        {"1 2 3", 3, {1, 2, 3}, {}},
        // A value above 255 stops the reading; what was read before it stays stored.
        {"256", 8192, {}, "256"},
        {"0300", 8192, {}, "0300"},
        {"1, 2, 256, 3", 8192, {1, 2}, "256"},
        {"2147483647", 8192, {}, "2147483647"},
        // The refusal comes before the bound of the set.
        {"1 2 300", 2, {1, 2}, "300"},
    };
    // Each row reads into a fresh set, so nothing stored by one row can satisfy the next.
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // 0xAA is 170, which none of the rows stores, so a byte written beyond the expected values
        // shows up below.
        TarrSet set(c.size, 0xAA);
        const ByteFormReading reading = readByteForm(c.text, set);
        // A refusal is a result and not an exception: the reading returns normally, with the run
        // in refusedRun and the number of values stored before it in count.
        EXPECT_EQ(reading.refusedRun, c.refused);
        // Stops here on a wrong count, and on a wrong size in the next line, since the comparisons
        // after them index the set by the expected number of values.
        ASSERT_EQ(reading.count, c.stored.size());
        ASSERT_EQ(set.size(), c.size);
        for (std::size_t i = 0; i < c.stored.size(); ++i)
            EXPECT_EQ(set[i], c.stored[i]) << "byte " << i;
        // The rest of the set must still hold the filler, so the reader neither clears nor pads
        // what follows the last value.
        EXPECT_TRUE(std::all_of(set.begin() + static_cast<std::ptrdiff_t>(c.stored.size()),
                                set.end(), [](std::uint8_t b) { return b == 0xAA; }));
    }
}

namespace {

/// Runs the reader: "read N", N the values stored, or the text of the error that it throws.
QString outcomeOfReading(const QString& text, TarrSet& set) {
    // A refused run is not reported here: a text stopped by a value above 255 comes out as "read
    // N" too, with N the values before it.
    try {
        const ByteFormReading reading = readByteForm(text, set);
        return "read " + QString::number(reading.count);
    } catch (const Omniums::ConversionError& e) {
        // This error carries UTF-16 text, hence its own handler ahead of the general one, which
        // takes what() as UTF-8.
        return QString::fromStdU16String(e.message());
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

} // namespace

// The expected texts tell three stages apart: an empty text fails with the range error, a text
// without digits reaches the conversion with an empty run, and a run above 2147483647 fails in the
// conversion before it can be compared with 255.
TEST(ReadByteForm, FailsWithTheErrorsOfItsConversionBoundAndPosition) {
    struct Case {
        QString text;
        std::size_t size;
        std::vector<int> stored;
        QString shown;
    };
    // In the last row 8193 values meet a set of 8192: the first 8192 are stored and the next one
    // has no place. Its text has 16386 characters, well short of the position limit tested further
    // down.
    const Case cases[] = {
        {"", 8192, {}, "Range check error"},
        {"abc", 8192, {}, "'' is not a valid integer value"},
        {"(", 8192, {}, "'' is not a valid integer value"},
        {"3000000000", 8192, {}, "'3000000000' is not a valid integer value"},
        {"7 2147483648 9", 8192, {7}, "'2147483648' is not a valid integer value"},
        {"1 2 3", 2, {1, 2}, "Range check error"},
        {QString("1,").repeated(8193), 8192, std::vector<int>(8192, 1), "Range check error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(40).toStdString());
        // The set is passed by reference and lives outside the call, so the bytes stored before an
        // exception can still be looked at after it.
        TarrSet set(c.size, 0xAA);
        EXPECT_EQ(outcomeOfReading(c.text, set), c.shown);
        ASSERT_EQ(set.size(), c.size);
        for (std::size_t i = 0; i < c.stored.size(); ++i)
            ASSERT_EQ(set[i], c.stored[i]) << "byte " << i;
    }
}

// Positions count from 1, and reading to the end of a text moves one past its last character. A
// text of 65534 characters therefore ends at 65535 and is read, while one of 65535 would need
// 65536 and overflows.
TEST(ReadByteForm, ThePositionMayNotMovePastCharacter65535) {
    struct Case {
        const char* what;
        QString text;
        QString outcome; // "stored N" or the error's text
    };
    // The rows come in pairs on either side of the limit, for digits, blanks and letters. In the
    // last two the only run stands at the front and the text is longer than the limit, yet the
    // value is expected, since nothing after the last run is visited.
    const Case cases[] = {
        {"a run that ends the longest text read in full", QString(65533, u'0') + "7", "stored 7"},
        {"the same run one character longer", QString(65534, u'0') + "7", "Integer overflow"},
        {"blanks before the run, 65534", QString(65533, u' ') + "7", "stored 7"},
        {"blanks before the run, 65535", QString(65534, u' ') + "7", "Integer overflow"},
        {"no digit in 65534 characters", QString(65534, u'a'), "'' is not a valid integer value"},
        {"no digit in 65535 characters", QString(65535, u'a'), "Integer overflow"},
        {"what follows the last run is not read", "7" + QString(65534, u' '), "stored 7"},
        {"nor is it when the text is longer still", "7" + QString(100000, u' '), "stored 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The set starts as zeros, so "stored 7" proves that the byte was written.
        TarrSet set(8192);
        const QString outcome = outcomeOfReading(c.text, set);
        // Replaces "read 1" by the value stored, which checks count and value in one comparison.
        // Another count stays "read N" and fails against each row.
        EXPECT_EQ(outcome == "read 1" ? "stored " + QString::number(set[0]) : outcome, c.outcome);
    }
}

// ---- The window's sandbox -------------------------------------------------------------------

class Sandbox : public BenchTest {
protected:
    using Fields = SandboxFields;

    // The texts of Edit2, Edit3, Edit4 and Edit5, in this order. Taken before an action, the
    // result is a copy to compare with afterwards.
    static Fields fields() { return sandboxFields(); }

    static void clickLabel(QLabel* label) { clickInto(label); }

    /// Puts a text into a field that has the focus, without typing it key by key.
    static void placeInto(QLineEdit* field, const QString& text) {
        // Clicks only when needed: moving the focus out of Edit2 or Edit5 runs that field's
        // action, which would raise the counter and add to the report.
        if (QApplication::focusWidget() != field)
            clickInto(field);
        field->setText(text);
    }

    // The nine lines that one run of the constructor action adds: two from the separator, five
    // from the numbered entry, then the card and the byte form. An empty member list still takes
    // up its line.
    static QStringList constructorReport(int number, const QString& given, const QString& members,
                                         int card, const QString& byteForm, bool byButton) {
        // The comma is the one difference between a run started by Button6 and one started from
        // Edit2, by Enter or by leaving the field.
        const QString ending = byButton ? "\r\n written in the omnium form, is: "
                                        : "\r\n written in the omnium form is: ";
        return linesOf({separator,
                        QString::number(number) + ". On the basis of a set constructor \r\n" +
                            given + "\r\nwas created a set \r\n" + members + ending,
                        "Card set=" + QString::number(card), byteForm});
    }

    // The six lines that one run of the byte-form action adds. The byte form is an entry of its
    // own, and the next entry begins with a break, which gives the empty second line. byteForm is
    // the normalised text, not what was typed.
    static QStringList byteFormReport(int number, const QString& byteForm, int count,
                                      const QString& members, const QString& constructor) {
        return linesOf({byteForm,
                        "\r\n" + QString::number(number) +
                            ". Action: \"Show content of a set given in omnium form \"",
                        "The given set, i.e. \"" + byteForm + "\" contains " +
                            QString::number(count) + " elements.\r\nIts content is: \"" + members +
                            "\"\r\nThe set constructor is: " + constructor});
    }

    // The parser shows its message once per parse and the constructor action parses twice, so one
    // run over a wrong text gives two equal messages and two runs give four.
    std::vector<QString> repeatedMessage(const QString& text, int times) {
        return std::vector<QString>(static_cast<std::size_t>(times), text);
    }
};

// The caption goes into Edit2 as it stands, with its "i.e.". Edit3 keeps the second 8 of the
// cleaned text, while Edit4, written from the set, has lost it.
TEST_F(Sandbox, ExampleConstructorLabelsFillEdit2AndRunItsExitHandler) {
    for (QLabel* label : {Form1->Label14, Form1->Label5}) {
        SCOPED_TRACE(label->objectName().toStdString());
        // Taken inside the loop, because the first label's run has already raised the counter and
        // lengthened the report when the second one is clicked.
        const qsizetype before = memoLines().size();
        const int number = actionCounter + 1;
        clickLabel(label);

        EXPECT_EQ(fields(),
                  (Fields{"i.e.  [8,11,17,22,8]", "8,11,17,22,8", "[8,11,17,22]", "(0, 9, 66)"}));
        // Number n is bit n % 8 of byte n / 8. 8 and 11 are bits 0 and 3 of byte 1, 1 + 8 = 9; 17
        // and 22 are bits 1 and 6 of byte 2, 2 + 64 = 66.
        EXPECT_EQ(sandboxSet, (TarrSet{0, 9, 66}));
        // Spelled out line by line instead of through constructorReport, so that the layout which
        // the helper builds is itself pinned down once.
        EXPECT_EQ(linesAfter(before),
                  (QStringList{
                      "",
                      QString(59, u'-'),
                      QString::number(number) + ". On the basis of a set constructor ",
                      "i.e.  [8,11,17,22,8]",
                      "was created a set ",
                      "8, 11, 17, 22",
                      " written in the omnium form is: ",
                      "Card set=4",
                      "(0, 9, 66)",
                  }));
        EXPECT_EQ(actionCounter, number);
        EXPECT_EQ(QApplication::focusWidget(), Form1->Edit1); // the click did not move it
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(Sandbox, ExampleByteFormLabelsFillEdit5AndRunItsExitHandler) {
    for (QLabel* label : {Form1->Label13, Form1->Label8}) {
        SCOPED_TRACE(label->objectName().toStdString());
        // This click also runs the constructor action, so the line count and the number are taken
        // after it.
        clickLabel(Form1->Label14); // something for the action to empty
        const qsizetype before = memoLines().size();
        const int number = actionCounter + 1;
        clickLabel(label);

        // Edit2 and Edit3 are emptied, since the set no longer comes from a constructor text;
        // Edit4 and Edit5 are written anew from the bytes.
        EXPECT_EQ(fields(), (Fields{"", "", "[8,11,17,22]", "(0, 9, 66)"}));
        EXPECT_EQ(sandboxSet, (TarrSet{0, 9, 66}));
        EXPECT_EQ(linesAfter(before),
                  (QStringList{
                      "(0, 9, 66)",
                      "",
                      QString::number(number) +
                          ". Action: \"Show content of a set given in omnium form \"",
                      "The given set, i.e. \"(0, 9, 66)\" contains 4 elements.",
                      "Its content is: \"8, 11, 17, 22\"",
                      "The set constructor is: [8,11,17,22]",
                  }));
        EXPECT_EQ(actionCounter, number);
        EXPECT_EQ(QApplication::focusWidget(), Form1->Edit1);
    }
    EXPECT_TRUE(messages.empty());
}

// A click on a label does not take the focus from the field, so no exit run is added to the
// label's own. Only the click into Edit5 leaves Edit2, and that accounts for the second of the
// three runs.
TEST_F(Sandbox, ALabelClickWhileTheFieldHasTheFocusRunsTheActionOnce) {
    clickInto(Form1->Edit2);
    clickLabel(Form1->Label5);
    EXPECT_EQ(actionCounter, 1);
    EXPECT_EQ(QApplication::focusWidget(), Form1->Edit2);
    clickInto(Form1->Edit5);
    EXPECT_EQ(actionCounter, 2); // leaving Edit2 ran it once more
    clickLabel(Form1->Label8);
    EXPECT_EQ(actionCounter, 3);
    EXPECT_EQ(QApplication::focusWidget(), Form1->Edit5);
}

// ---- The constructor action -----------------------------------------------------------------

struct ConstructorRow {
    QString typed;
    QString cleaned;     // Edit3
    QString constructor; // Edit4
    QString byteForm;    // Edit5
    QString members;
    // The number of different members: "[8,11,17,22,8]" would count 4, not 5.
    int card;
    QString message; // shown by each of the two parses, if any
    // GoogleTest finds this through the argument's type and prints the row by its typed text
    // alone, instead of as raw bytes.
    friend void PrintTo(const ConstructorRow& row, std::ostream* out) {
        *out << '"' << row.typed.left(60).toStdString() << '"';
    }
};

class ConstructorAction : public Sandbox, public ::testing::WithParamInterface<ConstructorRow> {};

// Enter alone is one run, although a wrong text shows its message twice: the counter counts
// actions, not parses.
TEST_P(ConstructorAction, EnterInEdit2ShowsTheSetInEveryNotation) {
    const ConstructorRow& c = GetParam();
    typeInto(Form1->Edit2, c.typed);
    // Attached after the typing and before Enter, so it counts just this one key.
    QSignalSpy entered(Form1->Edit2, &QLineEdit::returnPressed);
    pressEnter(Form1->Edit2);

    EXPECT_EQ(entered.count(), 1); // the key went on to the field
    EXPECT_EQ(fields(), (Fields{c.typed, c.cleaned, c.constructor, c.byteForm}));
    // Edit5 is compared above; this checks that the working set behind it holds the same bytes.
    EXPECT_EQ(plainByteForm(sandboxSet), c.byteForm);
    EXPECT_EQ(linesAfter(1), constructorReport(1, c.typed, c.members, c.card, c.byteForm, false));
    EXPECT_EQ(messages,
              c.message.isEmpty() ? std::vector<QString>{} : repeatedMessage(c.message, 2));
    EXPECT_EQ(actionCounter, 1);
    EXPECT_EQ(QApplication::focusWidget(), Form1->Edit2);
}

// In the first row the reversed range 12..8 is taken as 8..12, bits 0 to 4 of byte 1, which make
// 31; 23 is bit 7 of byte 2, 128. In the last row the parser gives up with an empty set, but of
// two bytes, as many as the number 12 needs.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConstructorAction,
    ::testing::Values(
        ConstructorRow{"[12..8,9,23]", "12..8,9,23", "[8..12,23]", "(0, 31, 128)",
                       "8, 9, 10, 11, 12, 23", 6, ""},
        ConstructorRow{"(0,9, 66)", "0,9,66", "[0,9,66]", "(1, 2, 0, 0, 0, 0, 0, 0, 4)", "0, 9, 66",
                       3, ""},
        ConstructorRow{"7", "7", "[7]", "(128)", "7", 1, ""},
        ConstructorRow{"8", "8", "[8]", "(0, 1)", "8", 1, ""},
        ConstructorRow{"abc", "", "[]", "(0)", "", 0, ""},
        ConstructorRow{"", "", "[]", "(0)", "", 0, ""},
        ConstructorRow{"[1,,2]", "1,,2", "[]", "(0)", "", 0, commaMessage("1,,", ",")},
        ConstructorRow{"1,2,3,,", "1,2,3,,", "[]", "(0)", "", 0, commaMessage("1,2,3,,", ",")},
        ConstructorRow{"1...3", "1...3", "[]", "(0)", "", 0,
                       "OmniumConstructor error: Only digit or comma  is allowed here or too much "
                       "dots, i.e. \"1...\"! You have written the \".\""},
        ConstructorRow{"12,.5", "12,.5", "[]", "(0, 0)", "", 0,
                       "OmniumConstructor error: Only digit is allowed here, i.e. \"12,.\"! You "
                       "have written the \".\""}),
    [](const ::testing::TestParamInfo<ConstructorRow>& p) {
        // Test names may hold only letters, digits and underscores, so the typed text cannot serve
        // as one.
        return "case" + std::to_string(p.index);
    });

TEST_F(Sandbox, EnterAndButton6DifferOnlyInTheCommaBeforeIs) {
    const QString typed = "[0..5,14] x";
    // Button6 with the focus elsewhere: one run, for the click.
    Form1->Edit2->setText(typed);
    // The focus is not in Edit2 when the button is clicked, so no exit run comes before the
    // button's own.
    clickInto(Form1->Button6);
    const Fields byButton = fields();
    const QStringList buttonLines = linesAfter(1);
    ASSERT_EQ(actionCounter, 1);

    // Enter in the field: one run, for the key.
    const qsizetype before = memoLines().size();
    typeInto(Form1->Edit2, typed);
    pressEnter(Form1->Edit2);
    ASSERT_EQ(actionCounter, 2);
    EXPECT_EQ(fields(), byButton);
    // 0 to 5 are the low six bits of byte 0, 63, and 14 is bit 6 of byte 1, 64. The blank and the
    // "x" after the bracket are gone from the cleaned text.
    EXPECT_EQ(byButton, (Fields{typed, "0..5,14", "[0..5,14]", "(63, 64)"}));
    EXPECT_EQ(buttonLines,
              constructorReport(1, typed, "0, 1, 2, 3, 4, 5, 14", 7, "(63, 64)", true));
    EXPECT_EQ(linesAfter(before),
              constructorReport(2, typed, "0, 1, 2, 3, 4, 5, 14", 7, "(63, 64)", false));
    EXPECT_TRUE(messages.empty());
}

// The exit of Edit2 comes first and the click second, which the report shows by its order: entry 1
// is without the comma, entry 2 with it.
TEST_F(Sandbox, Button6WhileEdit2HasTheFocusRunsTheActionForTheExitAndForTheClick) {
    typeInto(Form1->Edit2, "3");
    clickInto(Form1->Button6);
    EXPECT_EQ(actionCounter, 2);
    const QStringList lines = linesAfter(1);
    EXPECT_EQ(lines, constructorReport(1, "3", "3", 1, "(8)", false) +
                         constructorReport(2, "3", "3", 1, "(8)", true));
}

TEST_F(Sandbox, ErrorsOfTheParserStopTheActionAfterTheCounterWasRaised) {
    struct Case {
        const char* what;
        QString typed;
        QString shown;
    };
    // "1" and 65535 commas make 65536 characters, one more than the longest cleaned text accepted
    // further down. In the last row 127 times "1," fills 254 positions, so the 12 ends at position
    // 256.
    const Case cases[] = {
        {"a number above the 32-bit range", "[1,2147483648]",
         "'2147483648' is not a valid integer value"},
        {"a cleaned text of 65536 characters", "1" + QString(65535, u','), "Range check error"},
        {"a number ending at position 256", QString("1,").repeated(127) + "12",
         "Range check error"},
    };
    // Gives the fields and the set known values, so that the rows can show that a failed run
    // leaves them alone.
    clickLabel(Form1->Label14);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        const Fields before = fields();
        const QStringList report = memoLines();
        const int counter = actionCounter;
        placeInto(Form1->Edit2, c.typed);
        pressEnter(Form1->Edit2);

        // A single message: the error ends the action in the first parse, so the second does not
        // take place.
        EXPECT_EQ(messages, std::vector<QString>{c.shown});
        EXPECT_EQ(actionCounter, counter + 1);
        EXPECT_EQ(fields(), (Fields{c.typed, before.edit3, before.edit4, before.edit5}));
        EXPECT_EQ(memoLines(), report);
        EXPECT_EQ(sandboxSet, (TarrSet{0, 9, 66}));
    }
}

// 2147483647 is bit 7 of byte 268435455, so the set has 268435456 bytes and ends in 0x80. The
// parse has already replaced the set when the member list fails, whereas the fields and the report
// are written later and stay as they were.
TEST_F(Sandbox, AnErrorAfterTheParserKeepsWhatTheEarlierStepsChanged) {
    // The largest number asks for 268435456 bytes, too many for the member list.
    clickLabel(Form1->Label14);
    const Fields before = fields();
    const QStringList report = memoLines();
    placeInto(Form1->Edit2, "[2147483647]");
    pressEnter(Form1->Edit2);

    EXPECT_EQ(messages, std::vector<QString>{"Integer overflow"});
    EXPECT_EQ(actionCounter, 2);
    ASSERT_EQ(sandboxSet.size(), 268435456u);
    EXPECT_EQ(sandboxSet.back(), 0x80);
    EXPECT_EQ(fields(), (Fields{"[2147483647]", before.edit3, before.edit4, before.edit5}));
    EXPECT_EQ(memoLines(), report);
    // Releases the 256 MB now; the set is shared state that outlives this function.
    sandboxSet = TarrSet{};
}

TEST_F(Sandbox, ConstructorTextsAroundTheLengthLimitAreShownInFull) {
    struct Case {
        const char* what;
        QString typed;
        QString cleaned;
        QString byteForm;
        QString members;
        int card;
        std::vector<QString> messages;
    };
    // 65535 characters in all, none of which the cleaning removes.
    const QString commas65535 = "1" + QString(65534, u',');
    // The example has 14 characters, so 65521 blanks bring it to 65535 and 65522 to 65536. Both
    // rows succeed, because the limit holds for the cleaned text and not for the typed one.
    const Case cases[] = {
        {"65535 characters, blanks after the example",
         "[8,11,17,22,8]" + QString(65521, u' '),
         "8,11,17,22,8",
         "(0, 9, 66)",
         "8, 11, 17, 22",
         4,
         {}},
        {"65536 characters that clean to a short text",
         "[8,11,17,22,8]" + QString(65522, u' '),
         "8,11,17,22,8",
         "(0, 9, 66)",
         "8, 11, 17, 22",
         4,
         {}},
        {"65535 characters that stay as they are", commas65535, commas65535, "(0)", "", 0,
         std::vector<QString>(2, commaMessage("1,,", ","))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        const qsizetype before = memoLines().size();
        const int number = actionCounter + 1;
        placeInto(Form1->Edit2, c.typed);
        pressEnter(Form1->Edit2);

        EXPECT_EQ(Form1->Edit2->text(), c.typed);
        EXPECT_EQ(Form1->Edit3->text(), c.cleaned);
        EXPECT_EQ(Form1->Edit5->text(), c.byteForm);
        EXPECT_EQ(linesAfter(before),
                  constructorReport(number, c.typed, c.members, c.card, c.byteForm, false));
        EXPECT_EQ(messages, c.messages);
    }
}

// The counter is raised before the parse, so at 65535 the action fails with the set, the report
// and the other fields untouched. The counter itself has gone round to 0, and the next run is
// number 1.
TEST_F(Sandbox, ConstructorActionAtTheCounterLimitChangesNothing) {
    actionCounter = 65535;
    clickLabel(Form1->Label14);
    EXPECT_EQ(messages, std::vector<QString>{"Integer overflow"});
    EXPECT_EQ(actionCounter, 0);
    // The label put its caption into the field before it ran the action.
    EXPECT_EQ(fields(), (Fields{"i.e.  [8,11,17,22,8]", "", "", ""}));
    EXPECT_TRUE(sandboxSet.empty());
    EXPECT_EQ(memoLines(), QStringList{"Tests results"});

    clickLabel(Form1->Label14);
    EXPECT_EQ(memoLines().at(3), "1. On the basis of a set constructor ");
    EXPECT_EQ(actionCounter, 1);
}

// ---- The byte-form action -------------------------------------------------------------------

struct ByteFormRow {
    QString typed;
    QString constructor; // Edit4
    QString byteForm;    // Edit5
    int count;
    QString members;
    // Cut to 60 characters, since some rows type more than 65000.
    friend void PrintTo(const ByteFormRow& row, std::ostream* out) {
        *out << '"' << row.typed.left(60).toStdString() << '"';
    }
};

class ByteFormAction : public Sandbox, public ::testing::WithParamInterface<ByteFormRow> {};

TEST_P(ByteFormAction, EnterInEdit5ShowsTheSetAndEmptiesTheConstructorFields) {
    const ByteFormRow& c = GetParam();
    // Fills Edit2 and Edit3, which the action must empty, and uses up number 1, so the run under
    // test is number 2.
    clickLabel(Form1->Label14);
    const qsizetype before = memoLines().size();
    placeInto(Form1->Edit5, c.typed);
    QSignalSpy entered(Form1->Edit5, &QLineEdit::returnPressed);
    pressEnter(Form1->Edit5);

    EXPECT_EQ(entered.count(), 1);
    EXPECT_EQ(fields(), (Fields{"", "", c.constructor, c.byteForm}));
    EXPECT_EQ(plainByteForm(sandboxSet), c.byteForm);
    EXPECT_EQ(linesAfter(before), byteFormReport(2, c.byteForm, c.count, c.members, c.constructor));
    EXPECT_EQ(actionCounter, 2);
    EXPECT_TRUE(messages.empty());
}

// In "(1,2,34" the 1 is bit 0 of byte 0, member 0; the 2 is bit 1 of byte 1, member 9; 34 = 2 + 32
// is bits 1 and 5 of byte 2, members 17 and 21. "4, 0, 0" keeps its zero bytes in Edit5 although
// they hold no member.
INSTANTIATE_TEST_SUITE_P(
    Cases, ByteFormAction,
    ::testing::Values(ByteFormRow{"0", "[]", "(0)", 0, ""},
                      ByteFormRow{"255", "[0..7]", "(255)", 8, "0, 1, 2, 3, 4, 5, 6, 7"},
                      ByteFormRow{"4, 0, 0", "[2]", "(4, 0, 0)", 1, "2"},
                      ByteFormRow{"(1,2,34", "[0,9,17,21]", "(1, 2, 34)", 4, "0, 9, 17, 21"},
                      ByteFormRow{"(0,9, 66) ;x)  ", "[8,11,17,22]", "(0, 9, 66)", 4,
                                  "8, 11, 17, 22"},
                      ByteFormRow{"0 9 66", "[8,11,17,22]", "(0, 9, 66)", 4, "8, 11, 17, 22"},
                      ByteFormRow{"007", "[0..2]", "(7)", 3, "0, 1, 2"},
                      ByteFormRow{QString(65533, u'0') + "7", "[0..2]", "(7)", 3, "0, 1, 2"},
                      ByteFormRow{"7" + QString(65534, u' '), "[0..2]", "(7)", 3, "0, 1, 2"}),
    [](const ::testing::TestParamInfo<ByteFormRow>& p) {
        return "case" + std::to_string(p.index);
    });

// Unlike the constructor action, this one raises its counter after the reading, so a text that
// cannot be read uses up no number. The working set is not preserved, though: it is replaced
// before the reading starts.
TEST_F(Sandbox, ByteFormsThatStopTheActionChangeNoFieldReportOrCounter) {
    struct Case {
        const char* what;
        QString typed;
        QString shown;
        std::vector<int> stored; // at the front of the working set
    };
    const Case cases[] = {
        {"a value above 255", "256", refusal("256"), {}},
        {"leading zeros are quoted", "0300", refusal("0300"), {}},
        {"values before the refused one", "1, 2, 256, 3", refusal("256"), {1, 2}},
        {"a run above the 32-bit range",
         "3000000000",
         "'3000000000' is not a valid integer value",
         {}},
        {"the empty text", "", "Range check error", {}},
        {"no digit at all", "abc", "'' is not a valid integer value", {}},
        {"an 8193rd value", QString("9 ").repeated(8193), "Range check error",
         std::vector<int>(8192, 9)},
        {"a run up to character 65535", QString(65534, u'0') + "7", "Integer overflow", {}},
        {"no digit in 65534 characters",
         QString(65534, u'x'),
         "'' is not a valid integer value",
         {}},
    };
    clickLabel(Form1->Label14);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        const Fields before = fields();
        const QStringList report = memoLines();
        placeInto(Form1->Edit5, c.typed);
        pressEnter(Form1->Edit5);

        EXPECT_EQ(messages, std::vector<QString>{c.shown});
        EXPECT_EQ(fields(), (Fields{before.edit2, before.edit3, before.edit4, c.typed}));
        EXPECT_EQ(memoLines(), report);
        // Still 1 in each row, from the label click before the loop.
        EXPECT_EQ(actionCounter, 1);
        // Left at the working size, with what was read at its front.
        ASSERT_EQ(sandboxSet.size(), 8192u);
        for (std::size_t i = 0; i < c.stored.size(); ++i)
            ASSERT_EQ(sandboxSet[i], c.stored[i]) << "byte " << i;
    }
}

// No Enter is needed: leaving the field runs the action even if nothing was typed, and an empty
// text fails with the range error.
TEST_F(Sandbox, LeavingTheEmptyEdit5AtStartGivesTheRangeError) {
    clickInto(Form1->Edit5);
    clickInto(Form1->Edit4);
    EXPECT_EQ(messages, std::vector<QString>{"Range check error"});
    EXPECT_EQ(fields(), (Fields{"", "", "", ""}));
    EXPECT_EQ(memoLines(), QStringList{"Tests results"});
    EXPECT_EQ(actionCounter, 0);
}

TEST_F(Sandbox, EightThousandOneHundredNinetyTwoValuesAreReadAndWrittenInFull) {
    TarrSet bytes(8192);
    // Again each byte value occurs 32 times, here starting from 11.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 37 + 11) % 256);
    QStringList typed;
    for (const std::uint8_t b : bytes)
        typed << QString::number(b);
    // Joined without blanks, so the text in Edit5 afterwards must have been written anew from the
    // set.
    placeInto(Form1->Edit5, typed.join(","));
    pressEnter(Form1->Edit5);

    ASSERT_TRUE(messages.empty());
    EXPECT_EQ(sandboxSet, bytes);
    const QString normalised = plainByteForm(bytes);
    // The 256 values have 658 digits together, 32 times that is 21056, and separators and
    // parentheses add 16384: 37440 characters.
    EXPECT_GT(normalised.size(), 35000);
    EXPECT_EQ(Form1->Edit5->text(), normalised);
    int members = 0;
    // A member is a set bit, so the count comes from the bytes alone, independently of the member
    // list in the report.
    for (const std::uint8_t b : bytes)
        members += std::popcount(b);
    const QStringList lines = linesAfter(1);
    // Checked first, because the lines are then read by index.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], normalised);
    EXPECT_EQ(lines[3], "The given set, i.e. \"" + normalised + "\" contains " +
                            QString::number(members) + " elements.");
    EXPECT_EQ(lines[5], "The set constructor is: " + Form1->Edit4->text());
}

// This action writes the fields and its first entry, the byte form, before it raises the counter.
// At the limit these therefore remain, and the numbered entry is missing.
TEST_F(Sandbox, ByteFormActionAtTheCounterLimitFailsAfterTheFieldsAndTheFirstEntry) {
    clickLabel(Form1->Label14);
    actionCounter = 65535;
    clickLabel(Form1->Label13);
    EXPECT_EQ(messages, std::vector<QString>{"Integer overflow"});
    EXPECT_EQ(actionCounter, 0);
    EXPECT_EQ(fields(), (Fields{"", "", "[8,11,17,22]", "(0, 9, 66)"}));
    EXPECT_EQ(sandboxSet, (TarrSet{0, 9, 66}));
    EXPECT_EQ(memoLines().last(), "(0, 9, 66)");
    // The heading, the nine lines of the constructor run and the one entry written before the
    // error.
    EXPECT_EQ(memoLines().size(), 1 + 9 + 1);

    clickLabel(Form1->Label8);
    EXPECT_EQ(memoLines().mid(11),
              byteFormReport(1, "(0, 9, 66)", 4, "8, 11, 17, 22", "[8,11,17,22]"));
}

// ---- Focus: Enter runs the action at once, leaving the field runs it again ------------------

TEST_F(Sandbox, EnterThenLeavingTheFieldRunsEachActionTwice) {
    typeInto(Form1->Edit2, "[1,,2]");
    pressEnter(Form1->Edit2);
    EXPECT_EQ(messages, repeatedMessage(commaMessage("1,,", ","), 2));
    EXPECT_EQ(actionCounter, 1);
    EXPECT_EQ(fields(), (Fields{"[1,,2]", "1,,2", "[]", "(0)"}));
    EXPECT_EQ(linesAfter(1), constructorReport(1, "[1,,2]", "", 0, "(0)", false));

    clickInto(Form1->Edit5); // leaves Edit2
    EXPECT_EQ(messages, repeatedMessage(commaMessage("1,,", ","), 4));
    EXPECT_EQ(actionCounter, 2);

    // Taken after Edit2 was left, so the exit run's report is not counted among the lines compared
    // below.
    const qsizetype before = memoLines().size();
    typeInto(Form1->Edit5, "0 9 66");
    pressEnter(Form1->Edit5);
    clickInto(Form1->Edit4); // leaves Edit5: reads the normalised text, same set
    EXPECT_EQ(actionCounter, 4);
    EXPECT_EQ(linesAfter(before),
              byteFormReport(3, "(0, 9, 66)", 4, "8, 11, 17, 22", "[8,11,17,22]") +
                  byteFormReport(4, "(0, 9, 66)", 4, "8, 11, 17, 22", "[8,11,17,22]"));
    EXPECT_EQ(sandboxSet, (TarrSet{0, 9, 66}));
}

TEST_F(Sandbox, RealMessageBoxesTakingTheFocusAreNoExitOfTheField) {
    // Records each text as the other tests rely on, and then shows a real box, which takes the
    // focus while the field's action is still running.
    Omniums::setMessageHandler([this](const std::u16string& text) {
        messages.push_back(QString::fromStdU16String(text));
        showMessageBox(text);
    });
    // Closes every box once it has the focus, as the user would with its OK button. A box
    // that does not get the focus within a second is closed all the same, and noted.
    int boxes = 0, boxesWithoutFocus = 0, waited = 0;
    // Called again for a box as long as it returns false. The counters are captured by reference
    // and declared before the closer, so they outlive it.
    MessageBoxCloser closer([&](QMessageBox& box) {
        const bool focused = box.isAncestorOf(QApplication::focusWidget());
        if (!focused && ++waited < 100)
            return false;
        // Starts the wait afresh for the next box.
        waited = 0;
        ++boxes;
        boxesWithoutFocus += focused ? 0 : 1;
        QTest::keyClick(&box, Qt::Key_Return);
        return true;
    });
    const auto giveFocusBack = [] {
        // The offscreen platform has no window manager to do it.
        Form1->activateWindow();
        // In a lambda this ends only the lambda, so after a failure here the test goes on and its
        // later checks may fail as well.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    };

    // The parser's message, once per parse: two boxes, one run.
    typeInto(Form1->Edit2, "[1,,2]");
    pressEnter(Form1->Edit2);
    giveFocusBack();
    EXPECT_EQ(boxes, 2);
    // Two boxes took the focus from Edit2 and gave it back, yet the action ran once: only a move
    // to another widget of the window counts as leaving the field.
    EXPECT_EQ(actionCounter, 1);
    EXPECT_EQ(QApplication::focusWidget(), Form1->Edit2);
    EXPECT_EQ(fields(), (Fields{"[1,,2]", "1,,2", "[]", "(0)"}));

    // Leaving the field runs the action again, with its two boxes.
    clickInto(Form1->Edit5);
    giveFocusBack();
    EXPECT_EQ(boxes, 4);
    EXPECT_EQ(actionCounter, 2);
    EXPECT_EQ(messages, repeatedMessage(commaMessage("1,,", ","), 4));

    // The refusal of the byte-form action, and an error shown by the top-level display.
    messages.clear();
    typeInto(Form1->Edit5, "256");
    pressEnter(Form1->Edit5);
    giveFocusBack();
    EXPECT_EQ(QApplication::focusWidget(), Form1->Edit5);
    typeInto(Form1->Edit5, "3000000000");
    pressEnter(Form1->Edit5);
    giveFocusBack();
    EXPECT_EQ(QApplication::focusWidget(), Form1->Edit5);
    // Leaves Edit5 with the unreadable text still in it, so its error appears a second time.
    clickInto(Form1->Edit4);
    giveFocusBack();

    closer.stop();
    // Four from the constructor action and three from Edit5: the refusal, the error on Enter and
    // the same error on leaving.
    EXPECT_EQ(boxes, 7);
    EXPECT_EQ(boxesWithoutFocus, 0); // each box really took the focus from the field
    EXPECT_EQ(messages,
              (std::vector<QString>{refusal("256"), "'3000000000' is not a valid integer value",
                                    "'3000000000' is not a valid integer value"}));
    // Unchanged since Edit2 was left, as none of the three byte-form runs got as far as raising
    // it.
    EXPECT_EQ(actionCounter, 2);
    EXPECT_EQ(fields(), (Fields{"[1,,2]", "1,,2", "[]", "3000000000"}));
}
