// Editing the current set a number at a time: Edit1, "Add the number", "Delete the number",
// "Clear set", and the helpers numberFromEdit and cardinalityWords.
#include "window.h"

#include <QKeyEvent>

namespace {

const QString notANumber =
    "The text does not represent a number!;\r\nAs a substitut 0 will be returned";
const QString negative = "The number must be >0!\r\n0 will be returned instead";

// largest goes into the text twice, as the limit and as the substitute: 7 while the set is one
// byte, 65535 at the widest range tested here.
QString tooBig(int largest) {
    const QString m = QString::number(largest);
    return "The number should be > 0 and < " + m + "!\r\n instead " + m +
           " will be returned.\r\nIncrease the size of the TarrSet type if it is nt "
           "enough.\r\nRemember, that enlarging of the type by 1 byte enables enlarging a set "
           "by  8 elements";
}

} // namespace

// The prompt is treated like any other typed text: it is no number, so 0 takes its place in the
// field and in the set, where member 0 is bit 0 and the byte becomes 1. linesAfter(1) leaves out
// the report's heading.
TEST_F(BenchTest, AddingThePromptAddsZeroAfterTheNotANumberMessage) {
    typeInto(Form1->Edit1, "Write a number >=0");
    clickInto(Form1->Button2);
    EXPECT_EQ(messages, std::vector<QString>{notANumber});
    EXPECT_EQ(Form1->Edit1->text(), "0");
    EXPECT_EQ(currentSet, Omniums::TarrSet{1});
    EXPECT_EQ(actionCounter, 1);
    EXPECT_EQ(linesAfter(1), (QStringList{"", "1. Action: \"Include\"", "Set contains 1 element: 0",
                                          "Set constructor: [0]"}));
}

struct NumberCase {
    QString typed;
    QStringList messages;
    QString fieldAfter;
    // Member n is bit n, so adding 5 to the empty set gives 1 << 5 = 32.
    std::uint8_t setAfter; // the one byte of the set, initially empty
};

class NumberFromEdit : public BenchTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NumberFromEdit, AddTakesTheNumberOrTheSubstituteThatTheFieldThenShows) {
    const NumberCase& c = GetParam();
    typeInto(Form1->Edit1, c.typed);
    clickInto(Form1->Button2);
    EXPECT_EQ(QStringList(messages.begin(), messages.end()), c.messages);
    EXPECT_EQ(Form1->Edit1->text(), c.fieldAfter);
    EXPECT_EQ(currentSet, Omniums::TarrSet{c.setAfter});
    EXPECT_EQ(actionCounter, 1);
    EXPECT_EQ(memoLines().at(2), "1. Action: \"Include\"");
}

// One byte holds the members 0 to 7. Blanks around a number and a "$" before it are accepted and
// stay in the field; only a substitute rewrites it. 8 and 2147483647 are read as numbers and
// brought down to 7, while 99999999999 exceeds 32 bits and counts as no number, which gives 0.
INSTANTIATE_TEST_SUITE_P(
    CapacityEight, NumberFromEdit,
    ::testing::Values(NumberCase{"5", {}, "5", 1 << 5}, NumberCase{"0", {}, "0", 1},
                      NumberCase{"7", {}, "7", 1 << 7}, NumberCase{" 6 ", {}, " 6 ", 1 << 6},
                      NumberCase{"$4", {}, "$4", 1 << 4}, NumberCase{"8", {tooBig(7)}, "7", 1 << 7},
                      NumberCase{"2147483647", {tooBig(7)}, "7", 1 << 7},
                      NumberCase{"-3", {negative}, "0", 1}, NumberCase{"12a", {notANumber}, "0", 1},
                      NumberCase{"", {notANumber}, "0", 1},
                      NumberCase{"99999999999", {notANumber}, "0", 1}),
    [](const ::testing::TestParamInfo<NumberCase>& p) { return "case" + std::to_string(p.index); });

TEST_F(BenchTest, AddAndDeleteReportTheSetAfterTheChange) {
    for (const char* number : {"3", "1", "2", "5"}) {
        typeInto(Form1->Edit1, number);
        clickInto(Form1->Button2);
    }
    typeInto(Form1->Edit1, "2");
    clickInto(Form1->Button3);
    // Each of the four additions wrote four lines below the heading, so the deletion's entry
    // begins after 1 + 4 * 4 = 17 lines.
    EXPECT_EQ(linesAfter(1 + 4 * 4),
              (QStringList{"", "5. Action: \"Exclude\"", "The set contains 3 elements: 1, 3, 5",
                           "Set constructor: [1,3,5]"}));
    // Deleting a number that is not a member reports the same way and changes nothing.
    clickInto(Form1->Button3);
    EXPECT_EQ(linesAfter(1 + 5 * 4),
              (QStringList{"", "6. Action: \"Exclude\"", "The set contains 3 elements: 1, 3, 5",
                           "Set constructor: [1,3,5]"}));
    EXPECT_EQ(currentSet, Omniums::TarrSet{0b101010});
    // Skips the heading and three entries of four lines to reach the fourth addition. The
    // neighbours 1, 2, 3 shrink to 1..3 in the constructor, while 5 stays alone.
    EXPECT_EQ(memoLines().mid(1 + 3 * 4, 4),
              (QStringList{"", "4. Action: \"Include\"", "Set contains 4 elements: 1, 2, 3, 5",
                           "Set constructor: [1..3,5]"}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(BenchTest, EnterInTheNumberFieldMakesTheSetHoldThatNumberAlone) {
    for (const char* number : {"1", "2", "3"}) {
        typeInto(Form1->Edit1, number);
        clickInto(Form1->Button2);
    }
    const qsizetype before = memoLines().size();
    typeInto(Form1->Edit1, "5");
    pressEnter(Form1->Edit1);
    EXPECT_EQ(currentSet, Omniums::TarrSet{1 << 5});
    EXPECT_EQ(linesAfter(before),
              (QStringList{"", "Action: \"Enter edit\".", "Set contents - 1 element: 5"}));
    // The three additions were counted; the Enter that replaced the set was not, and its entry
    // carries no number.
    EXPECT_EQ(actionCounter, 3);

    // Enter acts with any modifier and from the keypad; other keys do nothing.
    typeInto(Form1->Edit1, "9");
    // Key_Enter is the keypad's key, with a code of its own beside the Key_Return of the main
    // keyboard. As 9 lies beyond 7, the substitute 7 becomes the only member.
    QTest::keyClick(Form1->Edit1, Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier);
    EXPECT_EQ(messages, std::vector<QString>{tooBig(7)});
    EXPECT_EQ(currentSet, Omniums::TarrSet{1 << 7});
    EXPECT_EQ(memoLines().last(), "Set contents - 1 element: 7");
    const qsizetype after = memoLines().size();
    // Ctrl+M stands for the same control character as Enter, 13, so a handler that looked at the
    // character alone would take it for Enter.
    QTest::keyClick(Form1->Edit1, Qt::Key_M, Qt::ControlModifier);
    QTest::keyClick(Form1->Edit1, Qt::Key_Escape);
    EXPECT_EQ(memoLines().size(), after);
}

TEST_F(BenchTest, FocusArrivingInTheNumberFieldEmptiesIt) {
    // The window's first focus was an enter: the prompt went at start.
    EXPECT_EQ(Form1->Edit1->text(), "");
    QTest::keyClicks(Form1->Edit1, "3");
    clickInto(Form1->Memo1);
    EXPECT_EQ(Form1->Edit1->text(), "3");
    // Shift+Tab leads from the report straight back to Edit1, and this arrival of the focus is
    // what discards the 3.
    QTest::keyClick(Form1->Memo1, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), Form1->Edit1);
    EXPECT_EQ(Form1->Edit1->text(), "");
    QTest::keyClicks(Form1->Edit1, "4");
    clickInto(Form1->Button2);
    clickInto(Form1->Edit1);
    EXPECT_EQ(Form1->Edit1->text(), "");
    EXPECT_EQ(currentSet, Omniums::TarrSet{1 << 4});
}

TEST_F(BenchTest, ClearSetWritesOneEntryAlsoForAnEmptySet) {
    clickInto(Form1->Button4);
    EXPECT_EQ(linesAfter(1),
              (QStringList{"1. EmptySet; Set contains 0 elements", "Set constructor: []"}));
    typeInto(Form1->Edit1, "6");
    clickInto(Form1->Button2);
    clickInto(Form1->Button4);
    // Before this come the heading, the first clearing's two lines and the addition's four. A
    // clearing has no blank line in front but is counted, so the second one bears the number 3.
    EXPECT_EQ(linesAfter(1 + 2 + 4),
              (QStringList{"3. EmptySet; Set contains 0 elements", "Set constructor: []"}));
    EXPECT_EQ(currentSet, Omniums::TarrSet{0});
    EXPECT_TRUE(messages.empty());
}

TEST_F(BenchTest, AddingWorksUpToTheLargestRange) {
    typeInto(Form1->Edit6, "65535");
    pressEnter(Form1->Edit6);
    typeInto(Form1->Edit1, "65535");
    clickInto(Form1->Button2);
    typeInto(Form1->Edit1, "65536");
    clickInto(Form1->Button2);
    EXPECT_EQ(messages, std::vector<QString>{tooBig(65535)});
    // Setting the range writes no line and is not counted. 65536 is brought down to 65535, already
    // a member, so the second addition reports an unchanged set.
    EXPECT_EQ(linesAfter(1 + 4),
              (QStringList{"", "2. Action: \"Include\"", "Set contains 1 element: 65535",
                           "Set constructor: [65535]"}));
}

TEST_F(BenchTest, TypingIntoClearSetShowsTheCharacterAndItsLowByte) {
    Form1->Button4->setFocus();
    QTest::keyClick(Form1->Button4, Qt::Key_A);
    // The character is number 261, and the message shows its low byte: 261 - 256 = 5. The event is
    // built by hand with key 0, so only its text tells which character was typed.
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(261)));
    QApplication::sendEvent(Form1->Button4, &typed);
    EXPECT_EQ(messages, (std::vector<QString>{"a  97", QString(QChar(261)) + "  5"}));
    EXPECT_EQ(memoLines(), QStringList{"Tests results"});

    // The key is not consumed: a blank still presses the button.
    QTest::keyClick(Form1->Button4, Qt::Key_Space);
    EXPECT_EQ(messages.back(), "   32");
    EXPECT_EQ(memoLines().at(1), "1. EmptySet; Set contains 0 elements");
}

TEST(CardinalityWords, NamesTheCountWithItsWords) {
    struct Case {
        Omniums::TarrSet set;
        QString phrase;
    };
    // An empty set's phrase has no colon, since no list of members follows it. {0xFF, 0x0F} gives
    // 8 + 4 = 12.
    const Case cases[] = {
        {{0}, "0 elements"},        {{0, 0, 0}, "0 elements"},       {{4}, "1 element: "},
        {{0, 0x80}, "1 element: "}, {{3}, "2 elements: "},           {{0x0F}, "4 elements: "},
        {{0x1F}, "5 elements: "},   {{0xFF, 0x0F}, "12 elements: "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cardinalityWords(c.set), c.phrase);

    Omniums::TarrSet full(8192, 0xFF);
    EXPECT_THROW(cardinalityWords(full), Omniums::RangeError); // 65536 does not fit 16 bits
    // Clearing bit 0 takes member 0 out and leaves 65535, the largest count that fits 16 bits.
    full[0] = 0xFE;
    EXPECT_EQ(cardinalityWords(full), "65535 elements: ");
}

TEST_F(BenchTest, ACountBeyondSixteenBitsStopsTheActionWithTheRangeError) {
    typeInto(Form1->Edit6, "65535");
    pressEnter(Form1->Edit6);
    // With every bit set, 3 is already a member and the count is 65536. Counting fails after the
    // action's title has been written, so the entry ends after its first two lines.
    std::fill(currentSet.begin(), currentSet.end(), 0xFF);
    typeInto(Form1->Edit1, "3");
    clickInto(Form1->Button2);
    EXPECT_EQ(messages, std::vector<QString>{"Range check error"});
    EXPECT_EQ(linesAfter(1), (QStringList{"", "1. Action: \"Include\""}));
}
