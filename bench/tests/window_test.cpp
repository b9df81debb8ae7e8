// The window itself: start-up, layout, focus, the working range, the application's display of
// escaped errors, "HALT!".
#include "Controls.h"
#include "ReportAppend.h"
#include "ReportArea.h"
#include "window.h"

#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <new>
#include <stdexcept>

namespace {

const QString groupHint = "Range of collected numbers is here stated automatically and does not "
                          "depend on this parameters stated in the left edit window";
const QString edit2Hint = "Define a set with set constructor, e.g. like [12..8,9,23]";

// Reads the visible text through whichever getter the control's type offers. For a line edit that
// is its content, so a Row's caption for Edit6 is "7". A type missing from this chain yields "?",
// which matches no caption in the layout table, so the comparison fails instead of passing
// unnoticed.
QString captionOf(const QWidget* control) {
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (const auto* button = qobject_cast<const QPushButton*>(control))
        return button->text();
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (const auto* box = qobject_cast<const QGroupBox*>(control))
        return box->title();
    if (const auto* memo = qobject_cast<const QPlainTextEdit*>(control))
        return memo->toPlainText();
    return "?";
}

/// The tooltip that the user sees when the pointer rests on the control.
QString shownHint(QWidget* control) {
    // The help event is sent directly, so no hover delay has to pass. It needs the position twice:
    // local to the control, and global for placing the tooltip.
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), control->mapToGlobal(QPoint(2, 2)));
    // A widget with no tooltip of its own ignores this event, and Qt then offers it to the parent
    // widget. That is how a control inside GroupBox1 comes to show the box's hint.
    QApplication::sendEvent(control, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace

// Checks the state that SetUp leaves, before any input. The numbers belong together: a set of one
// zero byte holds the 8 members 0 to 7, so rangeTop and Edit6 say 7 while Label4 speaks of 8
// members.
TEST_F(BenchTest, StartsWithTheStateThatFormCreateGives) {
    EXPECT_EQ(Form1->Label4->text(), expectedCapacityText(8));
    EXPECT_EQ(Form1->Edit6->text(), "7");
    EXPECT_EQ(memoLines(), QStringList{"Tests results"});
    EXPECT_EQ(Form1->Label109->text(), "");
    EXPECT_EQ(Form1->Label110->text(), "");
    // The parentheses matter: (1, 0) means one element of value 0, whereas braces would make a set
    // of the two bytes 1 and 0.
    EXPECT_EQ(currentSet, Omniums::TarrSet(1, 0));
    EXPECT_TRUE(sandboxSet.empty());
    EXPECT_EQ(actionCounter, 0);
    EXPECT_EQ(rangeTop, 7);
    EXPECT_EQ(Form1->windowTitle(), "Omnium - test");
    EXPECT_EQ(Form1->size(), QSize(1386, 770));
    EXPECT_EQ(QCoreApplication::applicationName(), "OmniumTest");
    // The window's first focus entered Edit1, so its prompt went at once.
    EXPECT_EQ(QApplication::focusWidget(), Form1->Edit1);
    EXPECT_EQ(Form1->Edit1->text(), "");
    EXPECT_TRUE(messages.empty());
}

TEST_F(BenchTest, HasEveryControlOfTheLayout) {
    struct Row {
        const char* name;
        QWidget* control;
        QWidget* parent;
        // Relative to the parent, so the rows inside GroupBox1 give positions within the box, not
        // within the window.
        QRect geometry;
        QString caption;
        QString hint;
    };
    const Row rows[] = {
        {"Label1", Form1->Label1, Form1, {49, 11, 235, 33}, "Omniums checker", ""},
        {"Label2", Form1->Label2, Form1, {24, 704, 55, 13}, "OmniumTest", ""},
        {"Label3", Form1->Label3, Form1, {408, 712, 77, 13}, "See README.md", ""},
        {"Label12", Form1->Label12, Form1, {408, 112, 72, 13}, "Numbers range", ""},
        {"Edit1",
         Form1->Edit1,
         Form1,
         {24, 112, 105, 21},
         "", // the prompt went with the first focus; OnScreenStart checks it before

         "A number to add or to remove from a set"},
        {"Memo1", Form1->Memo1, Form1, {8, 296, 1337, 393}, "Tests results", ""},
        {"Button2",
         Form1->Button2,
         Form1,
         {141, 96, 90, 21},
         "Add the number",
         "Add the set the number seen in the edit window"},
        {"Button3",
         Form1->Button3,
         Form1,
         {141, 128, 90, 21},
         "Delete the number",
         "Remove from the set the number seen in the edit window"},
        {"Button4",
         Form1->Button4,
         Form1,
         {240, 128, 90, 21},
         "Clear set",
         "Remove all members from the set"},
        {"Button1",
         Form1->Button1,
         Form1,
         {351, 96, 18, 53},
         "+, -, *",
         "Compute summ, difference and product of two sets"},
        {"Button5", Form1->Button5, Form1, {1288, 724, 65, 33}, "HALT!", ""},
        {"Button7", Form1->Button7, Form1, {240, 96, 90, 25}, "compare 2 sets", ""},
        {"Edit6", Form1->Edit6, Form1, {408, 128, 72, 21}, "7", ""},
        {"GroupBox1",
         Form1->GroupBox1,
         Form1,
         {576, 16, 761, 257},
         "Independent sandbox",
         groupHint},
        {"Label5",
         Form1->Label5,
         Form1->GroupBox1,
         {149, 66, 101, 13},
         "Given set constructor",
         ""},
        {"Label6",
         Form1->Label6,
         Form1->GroupBox1,
         {586, 141, 143, 13},
         "Reconstructed set constructor",
         ""},
        {"Label7",
         Form1->Label7,
         Form1->GroupBox1,
         {586, 108, 159, 13},
         "Corrected, proceeded constructor",
         ""},
        {"Label8",
         Form1->Label8,
         Form1->GroupBox1,
         {99, 173, 151, 13},
         "Given set in the omnium format",
         ""},
        {"Label9",
         Form1->Label9,
         Form1->GroupBox1,
         {586, 175, 164, 13},
         "Obtained set in the omnium format",
         ""},
        {"Label10",
         Form1->Label10,
         Form1->GroupBox1,
         {89, 40, 161, 13},
         "Input: Write down and press Enter",
         ""},
        {"Label11",
         Form1->Label11,
         Form1->GroupBox1,
         {586, 41, 92, 13},
         "Output, just look at:",
         ""},
        {"Label109", Form1->Label109, Form1->GroupBox1, {263, 224, 44, 13}, "", ""},
        {"Label110", Form1->Label110, Form1->GroupBox1, {514, 224, 44, 13}, "", ""},
        {"Label13", Form1->Label13, Form1->GroupBox1, {99, 187, 59, 13}, "i.e.  (0,9, 66)", ""},
        {"Label14",
         Form1->Label14,
         Form1->GroupBox1,
         {149, 80, 86, 13},
         "i.e.  [8,11,17,22,8]",
         ""},
        {"Edit2", Form1->Edit2, Form1->GroupBox1, {263, 70, 295, 21}, "", edit2Hint},
        {"Button6",
         Form1->Button6,
         Form1->GroupBox1,
         {263, 37, 295, 21},
         "Reconstruct  set from a given constructor",
         ""},
        {"Edit3", Form1->Edit3, Form1->GroupBox1, {263, 104, 295, 21}, "", ""},
        {"Edit4", Form1->Edit4, Form1->GroupBox1, {263, 137, 295, 21}, "", ""},
        {"Edit5", Form1->Edit5, Form1->GroupBox1, {263, 171, 295, 21}, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.control, nullptr);
        EXPECT_EQ(row.control->objectName(), row.name);
        // Looking the control up by name must lead to the same object as the member pointer, which
        // ties the name, the pointer and the widget tree together.
        EXPECT_EQ(Form1->findChild<QWidget*>(row.name), row.control);
        EXPECT_EQ(row.control->parentWidget(), row.parent);
        EXPECT_EQ(row.control->geometry(), row.geometry);
        EXPECT_EQ(captionOf(row.control), row.caption);
        EXPECT_EQ(row.control->toolTip(), row.hint);
        // Qt reports a widget as visible only when its ancestors are shown too, so this check
        // relies on SetUp having shown the window.
        EXPECT_TRUE(row.control->isVisible());
        // Every control can be named by assistive technology: caption, else the label next to
        // a field, else hint.
        EXPECT_FALSE(row.control->accessibleName().isEmpty());
        // Direct children suffice because a field and the label that names it are expected to
        // share a parent. With no buddy label the search returns end(), and the caption or the
        // hint is checked instead.
        const auto labels = row.parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        const auto label = std::find_if(labels.begin(), labels.end(),
                                        [&](const QLabel* l) { return l->buddy() == row.control; });
        if (label != labels.end()) {
            EXPECT_EQ(row.control->accessibleName(), (*label)->text());
        } else if (!row.caption.isEmpty() && !qobject_cast<QLineEdit*>(row.control)) {
            // Line edits are kept out of this branch because their caption here is the typed
            // content. Edit6 would otherwise be expected to be called "7".
            EXPECT_EQ(row.control->accessibleName(), row.caption);
        } else if (!row.hint.isEmpty()) {
            EXPECT_EQ(row.control->accessibleName(), row.hint);
        }
    }
    // Label4, the 31st, sizes itself to its text from its place.
    EXPECT_EQ(Form1->Label4->pos(), QPoint(24, 59));
    EXPECT_EQ(Form1->Label4->size(), Form1->Label4->sizeHint());
    EXPECT_GT(Form1->Label4->width(), 32);
    EXPECT_EQ(Form1->Label4->objectName(), "Label4");
    EXPECT_FALSE(Form1->Label4->accessibleName().isEmpty());
}

TEST_F(BenchTest, ShowsHintsAndTheGroupBoxHintForItsControlsWithoutOne) {
    // None first: a tooltip shown earlier would still be on screen.
    for (QWidget* control :
         {static_cast<QWidget*>(Form1->Button5), static_cast<QWidget*>(Form1->Label2),
          static_cast<QWidget*>(Form1->Label3), static_cast<QWidget*>(Form1->Memo1),
          static_cast<QWidget*>(Form1->Edit6)})
        EXPECT_EQ(shownHint(control), "") << control->objectName().toStdString();
    EXPECT_EQ(shownHint(Form1->Edit2), edit2Hint);
    // The pattern picks the controls by object name, so helper children that Qt may create are
    // left out. The 16 are eleven labels, four edits and Button6; a new control in the box changes
    // this count.
    const auto inBox = Form1->GroupBox1->findChildren<QWidget*>(
        QRegularExpression("^(Label|Edit|Button)\\d+$"), Qt::FindDirectChildrenOnly);
    EXPECT_EQ(inBox.size(), 16);
    for (QWidget* control : inBox) {
        // Edit2 has a hint of its own, which takes precedence over the box's hint and was checked
        // above.
        if (control != Form1->Edit2) {
            EXPECT_EQ(shownHint(control), groupHint) << control->objectName().toStdString();
        }
    }
    EXPECT_EQ(shownHint(Form1->Button1), "Compute summ, difference and product of two sets");
}

// Alignment is tested bit by bit, since the value also carries the vertical flags. For the
// right-to-left labels read it together with the direction: Qt swaps left and right there when
// painting, unless AlignAbsolute is set.
TEST_F(BenchTest, GivesFontsAlignmentAndWrappingOfTheLayout) {
    EXPECT_EQ(Form1->font().pixelSize(), 11);
    EXPECT_EQ(Form1->Label1->font().pixelSize(), 29);
    EXPECT_EQ(Form1->Label1->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_TRUE(Form1->Label1->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(Form1->Button1->font().pixelSize(), 13);
    for (QLabel* label : {Form1->Label5, Form1->Label8})
        EXPECT_TRUE(label->alignment() & Qt::AlignRight) << label->objectName().toStdString();
    for (QLabel* label : {Form1->Label5, Form1->Label7, Form1->Label8})
        EXPECT_EQ(label->layoutDirection(), Qt::RightToLeft) << label->objectName().toStdString();
    EXPECT_TRUE(Form1->Label7->alignment() & Qt::AlignLeft);
    EXPECT_TRUE(Form1->Label10->alignment() & Qt::AlignRight);
    EXPECT_TRUE(Form1->Label110->alignment() & Qt::AlignRight);
    EXPECT_TRUE(Form1->Label110->wordWrap());
    EXPECT_EQ(Form1->Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(Form1->Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(Form1->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_FALSE(Form1->Memo1->isReadOnly());
}

TEST_F(BenchTest, TabKeyWalksTheControlsInTheTableOrder) {
    const QList<QWidget*> expected = {
        Form1->Memo1,   Form1->Button2, Form1->Button3, Form1->Button4, Form1->Button1,
        Form1->Button5, Form1->Button7, Form1->Edit6,   Form1->Edit2,   Form1->Button6,
        Form1->Edit3,   Form1->Edit4,   Form1->Edit5,   Form1->Edit1};
    // Focus starts in Edit1, so the first Tab must reach Memo1 and the fourteenth must come back
    // to Edit1, which shows that the chain closes. Memo1 has to pass the Tab key on; if it
    // inserted a tab character instead, it would appear twice in this list.
    QList<QWidget*> visited;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget();
    }
    EXPECT_EQ(visited, expected);
}

TEST_F(BenchTest, FieldsAndReportKeepTextsOfAnyLength) {
    // QLineEdit cuts text at 32767 characters by default, so 100000 digits survive only if the
    // fields raise that limit.
    const QString longText(100000, u'7');
    Form1->Edit1->setText(longText);
    EXPECT_EQ(Form1->Edit1->text(), longText);
    Form1->Edit5->setText(longText);
    EXPECT_EQ(Form1->Edit5->text(), longText);
}

// Each call starts a new line, and a leading line break in the entry adds an empty one before its
// text. The first entry therefore gives "", "1. first" and "second", and "third" follows with no
// gap.
TEST_F(BenchTest, ReportEntriesAreAppendedOneEachWithTheirLineBreaks) {
    appendReport("\r\n1. first\r\nsecond");
    appendReport("third");
    appendReport("\r\n ---");
    EXPECT_EQ(memoLines(),
              (QStringList{"Tests results", "", "1. first", "second", "third", "", " ---"}));
}

// ---- The working range ----------------------------------------------------------------------

struct RangeCase {
    QString typed;
    int top;              // rangeTop afterwards
    // After success this is the rounded top, written back by the window; after a failure it is the
    // text as typed.
    QString shown;        // the text of Edit6 afterwards
    QStringList messages; // shown by the handler or by the top-level display
};

// Runs the fixture once per RangeCase, with a fresh window and set each time, so no case sees the
// range left by another.
class WorkingRange : public BenchTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(WorkingRange, EnterInTheFieldAppliesIt) {
    const RangeCase& c = GetParam();
    typeInto(Form1->Edit6, c.typed);
    pressEnter(Form1->Edit6);

    EXPECT_EQ(rangeTop, c.top);
    EXPECT_EQ(Form1->Edit6->text(), c.shown);
    // The set stores eight members per byte and the tops are one less than a multiple of 8. A top
    // of 23 means 24 members, hence 3 bytes.
    EXPECT_EQ(currentSet.size(), static_cast<std::size_t>((c.top + 1) / 8));
    EXPECT_EQ(Form1->Label4->text(), expectedCapacityText(c.top + 1));
    EXPECT_EQ(QStringList(messages.begin(), messages.end()), c.messages);
    EXPECT_EQ(QApplication::focusWidget(), Form1->Edit6);
    // Applying a range is not a numbered action: it leaves the report and the action counter
    // untouched, whether it succeeds or fails.
    EXPECT_EQ(memoLines(), QStringList{"Tests results"});
    EXPECT_EQ(actionCounter, 0);
}

// The top is rounded up to the end of a byte: 7 stays 7, 8 gives 15, and $10 or 0x10, being 16,
// gives 23. 65535 is the largest top. 65536 would need 65543 and fails the range check, as does
// 2147483639, which is already the end of a byte. From 2147483640 on the rounding itself overflows
// 32 bits, and 2147483648 is no longer read as a number. Messages quote the text as typed, so "
// -8" keeps its blank.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorkingRange,
    ::testing::Values(RangeCase{"0", 7, "7", {}}, RangeCase{"3", 7, "7", {}},
                      RangeCase{"7", 7, "7", {}}, RangeCase{"8", 15, "15", {}},
                      RangeCase{"10", 15, "15", {}}, RangeCase{" 9 ", 15, "15", {}},
                      RangeCase{"$10", 23, "23", {}}, RangeCase{"0x10", 23, "23", {}},
                      RangeCase{"65535", 65535, "65535", {}},
                      RangeCase{"65528", 65535, "65535", {}},
                      RangeCase{"65536", 7, "65536", {"Range check error"}},
                      RangeCase{"2147483639", 7, "2147483639", {"Range check error"}},
                      RangeCase{"2147483640", 7, "2147483640", {"Integer overflow"}},
                      RangeCase{"2147483647", 7, "2147483647", {"Integer overflow"}},
                      RangeCase{"2147483648", 7, "2147483648", {"2147483648 is not a number!"}},
                      RangeCase{"-1", 7, "-1", {"range should >0, but -1 is not"}},
                      RangeCase{" -8", 7, " -8", {"range should >0, but  -8 is not"}},
                      RangeCase{"a", 7, "a", {"a is not a number!"}},
                      RangeCase{"1 2", 7, "1 2", {"1 2 is not a number!"}},
                      RangeCase{"", 7, "", {" is not a number!"}}),
    [](const ::testing::TestParamInfo<RangeCase>& p) { return "case" + std::to_string(p.index); });

TEST_F(BenchTest, GrowingTheRangeKeepsMembersAndShrinkingDropsTheTop) {
    Omniums::IncludeToOmnium(currentSet, 0);
    Omniums::IncludeToOmnium(currentSet, 7);
    typeInto(Form1->Edit6, "8");
    pressEnter(Form1->Edit6);
    // Bit n of a byte stands for its nth member, so members 0 and 7 make 1 + 128 = 0x81. The new
    // second byte starts at zero.
    EXPECT_EQ(currentSet, (Omniums::TarrSet{0x81, 0}));
    Omniums::IncludeToOmnium(currentSet, 8);
    Omniums::IncludeToOmnium(currentSet, 15);
    // 4000 rounds up to 4007, which is 4008 members in 501 bytes. Members 8 and 15 fill the second
    // byte with 0x81, and the 499 bytes after it must be zero.
    typeInto(Form1->Edit6, "4000");
    pressEnter(Form1->Edit6);
    // Fatal on a mismatch, because the indexing and the begin() + 2 below need at least two bytes.
    ASSERT_EQ(currentSet.size(), 501u);
    EXPECT_EQ(currentSet[0], 0x81);
    EXPECT_EQ(currentSet[1], 0x81);
    EXPECT_EQ(std::count(currentSet.begin() + 2, currentSet.end(), 0), 499);

    // Back to a single byte: members 0 and 7 survive, while 8 and 15 go with the bytes that are
    // cut off.
    typeInto(Form1->Edit6, "7");
    pressEnter(Form1->Edit6);
    EXPECT_EQ(currentSet, Omniums::TarrSet{0x81});
    EXPECT_EQ(Form1->Label4->text(), expectedCapacityText(8));
    EXPECT_TRUE(messages.empty());
}

TEST_F(BenchTest, LeavingTheFieldAppliesTheRangeAgain) {
    typeInto(Form1->Edit6, "8");
    pressEnter(Form1->Edit6);
    ASSERT_EQ(rangeTop, 15);
    Omniums::IncludeToOmnium(currentSet, 12);
    // The field now reads "15", and 15 rounds to itself, so applying the range a second time
    // neither grows the set nor loses member 12, which is bit 4 of the second byte, 0x10.
    QTest::keyClick(Form1->Edit6, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Form1->Edit2);
    EXPECT_EQ(rangeTop, 15);
    EXPECT_EQ(Form1->Edit6->text(), "15");
    EXPECT_EQ(currentSet, (Omniums::TarrSet{0, 0x10}));

    // A bad text: the message comes with Enter, while the field keeps the focus, and again
    // when the focus leaves.
    typeInto(Form1->Edit6, "x");
    pressEnter(Form1->Edit6);
    EXPECT_EQ(QApplication::focusWidget(), Form1->Edit6);
    EXPECT_EQ(messages, std::vector<QString>{"x is not a number!"});
    // The click moves the focus out of the field, and that exit parses the same bad text again,
    // hence two equal messages. The old range stays in force.
    clickInto(Form1->Button7);
    EXPECT_EQ(messages, std::vector<QString>(2, "x is not a number!"));
    EXPECT_EQ(rangeTop, 15);
}

TEST_F(BenchTest, LeavingTheFieldWithoutEnterAppliesTheRange) {
    typeInto(Form1->Edit6, "20");
    EXPECT_EQ(rangeTop, 7);
    // No Enter was pressed, so leaving the field is what applies the 20: it rounds up to 23, which
    // takes 3 bytes.
    clickInto(Form1->Memo1);
    EXPECT_EQ(rangeTop, 23);
    EXPECT_EQ(Form1->Edit6->text(), "23");
    EXPECT_EQ(currentSet.size(), 3u);
}

TEST_F(BenchTest, AMessageBoxTakingTheFocusIsNoExitOfTheField) {
    // The real message box, recorded as well.
    Omniums::setMessageHandler([this](const std::u16string& text) {
        messages.push_back(QString::fromStdU16String(text));
        // The box is modal, so this call returns only after the box has been closed, and
        // pressEnter below returns later still. The closer must therefore exist before the key is
        // pressed.
        showMessageBox(text);
    });
    // Closes every box that appears, as the user would with its OK button once the box has the
    // focus; a box that does not get it within a second is closed all the same.
    bool boxHadTheFocus = false;
    QString boxTitle, boxText;
    int boxes = 0, waited = 0;
    MessageBoxCloser closer([&](QMessageBox& box) {
        // Read while the box is open: the focus widget is one of its buttons.
        const QWidget* focus = QApplication::focusWidget();
        // isAncestorOf looks only within one window, so a button of the box counts as outside
        // Form1 even if the box has the form as its parent.
        const bool focused = focus != nullptr && !Form1->isAncestorOf(focus);
        // Returning false leaves the box open for another look. After 99 such refusals the
        // hundredth look goes ahead without focus, so the test fails on boxHadTheFocus instead of
        // hanging.
        if (!focused && ++waited < 100)
            return false;
        // Details are kept from the first box, but later ones are counted too. If losing the focus
        // to the box counted as leaving the field, a second message would appear and boxes would
        // be 2.
        if (++boxes == 1) {
            boxHadTheFocus = focused;
            boxTitle = box.windowTitle();
            boxText = box.text();
        }
        return true;
    });

    typeInto(Form1->Edit6, "z");
    pressEnter(Form1->Edit6);

    closer.stop();
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(boxHadTheFocus);
    EXPECT_EQ(boxTitle, "OmniumTest");
    EXPECT_EQ(boxText, "z is not a number!");
    // The offscreen platform has no window manager to give the focus back; do as one would.
    Form1->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    EXPECT_EQ(QApplication::focusWidget(), Form1->Edit6);
    EXPECT_EQ(messages, std::vector<QString>{"z is not a number!"}); // shown once, not again
}

// ---- The application's display of escaped errors ---------------------------------------------

namespace {

/// Receives one kind of posted event and throws the error it was built with.
class Thrower : public QObject {
public:
    explicit Thrower(std::function<void()> raise) : raise_(std::move(raise)) {}
    bool event(QEvent* e) override {
        // Other events take the normal path, so the object otherwise behaves as a plain QObject.
        // For a User event the error leaves event() and travels up into the code that delivered
        // it.
        if (e->type() != QEvent::User)
            return QObject::event(e);
        raise_();
        return true;
    }

private:
    std::function<void()> raise_;
};

} // namespace

TEST_F(BenchTest, ErrorsEscapingAHandlerAreShownAndTheLoopGoesOn) {
    struct Case {
        std::function<void()> raise;
        QString shown;
    };
    // Half of a surrogate pair has no valid UTF-8 form. Expecting it unchanged in the message
    // requires the text to stay in UTF-16 all the way to the handler.
    const QString loneSurrogate(QChar(0xD800));
    const Case cases[] = {
        {[] { throw Omniums::RangeError(); }, "Range check error"},
        {[] { throw Omniums::OverflowError(); }, "Integer overflow"},
        {[&] { throw Omniums::ConversionError(u"1x" + loneSurrogate.toStdU16String()); },
         "'1x" + loneSurrogate + "' is not a valid integer value"},
        {[] { throw std::bad_alloc(); }, "Out of memory"},
        {[] { throw std::runtime_error("Access violation"); }, "Access violation"},
    };
    std::vector<QString> expected;
    // Owns the receivers until the loop has ended. Destroying a QObject discards the events still
    // posted to it, so a shorter life would lose errors.
    std::vector<std::unique_ptr<Thrower>> throwers;
    for (const Case& c : cases) {
        throwers.push_back(std::make_unique<Thrower>(c.raise));
        // The queue takes ownership of the event. Events of equal priority are delivered in
        // posting order, which is why expected can be filled in the same order.
        QCoreApplication::postEvent(throwers.back().get(), new QEvent(QEvent::User));
        expected.push_back(c.shown);
    }
    // After the errors the loop still handles the window's events.
    QTimer::singleShot(0, Form1->Button4, [] {
        QTest::keyClicks(Form1->Button4, "a");
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    // Typing a character on "Clear set" reports it with its code, 97 for "a". This entry comes
    // last and shows that the loop survived the five errors.
    expected.push_back("a  97");
    EXPECT_EQ(messages, expected);
}

// Typing U+FEFF or U+FFFE into "Clear set" gives a message that begins with that character.
TEST_F(BenchTest, AMessageBoxShowsATextThatBeginsWithAByteOrderMarkUnitForUnit) {
    // Conversions such as QString::fromStdU16String treat a leading U+FEFF as a byte order mark
    // and drop it, and take U+FFFE as a sign of swapped bytes. Either would alter the text.
    for (const std::u16string& text :
         {std::u16string(u"\uFEFF  255"), std::u16string(u"\uFFFE  254")}) {
        QString shown;
        MessageBoxCloser closer([&](QMessageBox& box) {
            shown = box.text();
            return true;
        });
        showMessageBox(text);
        closer.stop();
        // The expected string is built from QChar units, which are copied as they stand, so the
        // expectation itself is not affected by byte order mark handling.
        EXPECT_EQ(shown, QString(reinterpret_cast<const QChar*>(text.data()),
                                 static_cast<qsizetype>(text.size())));
    }
}

// A long message is shown whole in a read-only report view, never in the toolkit's label: the
// box wraps its label at several widths to size itself, and the toolkit's word wrapping measures
// the rest of a text without blanks again for every line (seconds at 200,000 characters); a text
// of millions of characters would be laid out whole, and crash on some tens of millions.
TEST_F(BenchTest, ALongMessageIsShownWholeInAReportViewInABoxThatFitsTheScreen) {
    QString numbers; // a range field quoted by its message
    for (int n = 0; numbers.size() <= 2 * ScreenBoundMessageBox::longestLabelText; ++n)
        numbers += QString::number(n) + u',';
    // The first text is a long list without blanks until its end; the second is one run of digits
    // three times longLine, with a blank near its end. Neither has a line break, so each is a
    // single block in the view.
    const QString texts[] = {numbers + QStringLiteral(" is not a number!"),
                             QString(3 * ReportMemo::longLine, u'7') + QStringLiteral("x y")};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.size());
        QString boxText, viewText;
        int lines = 0;
        // Both start at the failing value. If no box appears, or the label cannot be found, the
        // test fails instead of passing by default.
        bool labelShown = true, fits = false;
        MessageBoxCloser closer([&](QMessageBox& box) {
            boxText = box.text();
            if (const auto* view = box.findChild<ReportMemo*>(QStringLiteral("messageText"))) {
                viewText = view->toPlainText();
                // Read while the box is open and the view is laid out. More than ten lines in this
                // one block shows that the text is wrapped to the view's width.
                lines = view->document()->firstBlock().lineCount();
            }
            // This is the object name that QMessageBox gives its own text label. box.text() must
            // still return the whole message although that label is hidden.
            if (const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
                labelShown = label->isVisible();
            fits = box.screen()->availableGeometry().contains(box.frameGeometry());
            return true;
        });
        showMessageBox(text.toStdU16String());
        closer.stop();
        // Compared with == inside EXPECT_TRUE, so a mismatch does not print both long texts.
        EXPECT_TRUE(boxText == text);
        EXPECT_TRUE(viewText == text);
        EXPECT_GT(lines, 10);
        EXPECT_FALSE(labelShown);
        EXPECT_TRUE(fits);
    }
}

// The key press is posted, not sent, so the handler runs inside exec() as it does for a real key.
// The error must be shown there without ending the loop, and the next valid entry must work.
TEST_F(BenchTest, ARangeErrorOfAHandlerIsShownThroughTheEventLoop) {
    typeInto(Form1->Edit6, "70000");
    QCoreApplication::postEvent(
        Form1->Edit6, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r"));
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    EXPECT_EQ(messages, std::vector<QString>{"Range check error"});
    EXPECT_EQ(rangeTop, 7);
    // The window goes on with the old range.
    typeInto(Form1->Edit6, "9");
    pressEnter(Form1->Edit6);
    EXPECT_EQ(rangeTop, 15);
}

// ---- "HALT!" ----------------------------------------------------------------------------------

TEST_F(BenchTest, HaltEndsTheProgramAtOnceWithExitCodeZero) {
    // The statement runs in a child process, so ending it does not end the test run. If the click
    // on Button5 returned, std::exit(3) would give the child a code other than the expected 0.
    EXPECT_EXIT(
        {
            typeInto(Form1->Edit6, "abc"); // a pending exit must not run
            QTest::mouseClick(Form1->Button5, Qt::LeftButton);
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(BenchTest, ActionCounterAtItsLimitStopsTheActionAndStartsAgainAtOne) {
    // The next action would need number 65536. The first click therefore shows the overflow,
    // writes nothing to the report and leaves the counter at 0, and the second click is numbered
    // 1.
    actionCounter = 65535;
    QTest::mouseClick(Form1->Button4, Qt::LeftButton);
    EXPECT_EQ(messages, std::vector<QString>{"Integer overflow"});
    EXPECT_EQ(actionCounter, 0);
    EXPECT_EQ(memoLines(), QStringList{"Tests results"});
    QTest::mouseClick(Form1->Button4, Qt::LeftButton);
    EXPECT_EQ(memoLines().last(), "Set constructor: []");
    EXPECT_EQ(memoLines().at(1), "1. EmptySet; Set contains 0 elements");
    EXPECT_EQ(actionCounter, 1);
}

// A press on a push button repaints it at once, while the press is still being handled; the
// error of the field that the press leaves waits for the press, and is not shown inside that
// painting, where the modal box's own loop would paint again.
TEST_F(BenchTest, AnErrorOfAFieldsExitIsNotShownInsideThePaintingOfAPressedButton) {
    bool shownWhilePainting = false;
    // The handler refers to a local variable of this test. TearDown puts the previous handler back
    // before it destroys the window, so a message raised during destruction does not reach this
    // one.
    Omniums::setMessageHandler([&](const std::u16string& text) {
        messages.push_back(QString::fromStdU16String(text));
        // Qt sets this attribute on a widget while its paintEvent runs. The form and its
        // descendants are all checked, and the result is accumulated, so one message shown during
        // painting is enough to fail.
        shownWhilePainting = shownWhilePainting || Form1->testAttribute(Qt::WA_WState_InPaintEvent);
        for (const QWidget* control : Form1->findChildren<QWidget*>())
            shownWhilePainting =
                shownWhilePainting || control->testAttribute(Qt::WA_WState_InPaintEvent);
    });
    typeInto(Form1->Edit5, "abc");
    QTest::mouseClick(Form1->Button6, Qt::LeftButton);
    // Must be fatal, because front() on an empty vector is undefined.
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "'' is not a valid integer value");
    EXPECT_FALSE(shownWhilePainting);
    EXPECT_EQ(QApplication::focusWidget(), Form1->Button6);
}

// An error raised while a field is being left must not cancel the move, whether it starts with a
// click or with Tab. Both failures leave rangeTop at 7.
TEST_F(BenchTest, AnErrorWhileTheFocusMovesIsShownAndTheFocusStillMoves) {
    typeInto(Form1->Edit6, "70000");
    clickInto(Form1->Memo1);
    EXPECT_EQ(messages, std::vector<QString>{"Range check error"});
    EXPECT_EQ(QApplication::focusWidget(), Form1->Memo1);
    EXPECT_EQ(rangeTop, 7);
    typeInto(Form1->Edit6, "2147483647");
    QTest::keyClick(Form1->Edit6, Qt::Key_Tab);
    EXPECT_EQ(messages, (std::vector<QString>{"Range check error", "Integer overflow"}));
    EXPECT_EQ(QApplication::focusWidget(), Form1->Edit2);
    typeInto(Form1->Edit6, "16");
    // One click does two things in order: leaving Edit6 applies 16, giving a top of 23, and then
    // the button clears the set. The action's line is the last but one, before the constructor
    // line, and endsWith ignores its number.
    clickInto(Form1->Button4);
    EXPECT_EQ(rangeTop, 23);
    EXPECT_TRUE(
        memoLines().at(memoLines().size() - 2).endsWith(". EmptySet; Set contains 0 elements"));
}
