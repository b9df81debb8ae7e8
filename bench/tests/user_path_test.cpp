// The window as a user meets it: short sessions from a fresh window, shown and activated as the
// main block does, driven only by input events (keys to the focused control, Tab, Enter, mouse
// clicks on controls) and checked by what the window shows. They run on the offscreen platform
// and, in the test command, on a real X server with a window manager.
#include "window.h"

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <cstdio>
#include <variant>

namespace {

const QString separator(59, u'-');

// ---- What a user does -------------------------------------------------------------------------

struct Typed {
    QString text; // to the focused control
};
struct Key {
    Qt::Key key; // to the focused control
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};
struct Click {
    const char* control; // a left click in its middle
};
struct Wheel {
    const char* control; // turned over its middle (the viewport of a scroll area)
    int events;          // each with angle, and where touchpad is set pixels too
    // The touchpad session uses 24, a fifth of a notch, so its ten events turn as far as two
    // notches.
    int angle;           // eighths of a degree up, 120 a notch of a mouse wheel
    bool touchpad = false;
};
using Step = std::variant<Typed, Key, Click, Wheel>;

const Step tab = Key{Qt::Key_Tab};
// Qt reports Shift+Tab as a key of its own, Key_Backtab, with the Shift modifier still set.
const Step backTab = Key{Qt::Key_Backtab, Qt::ShiftModifier};
const Step enter = Key{Qt::Key_Return};

QWidget* control(const char* name) {
    // The search covers all levels below Form1, so controls inside the group box are found too. A
    // missing name is recorded as a failure and null is returned; EXPECT is used because ASSERT
    // works only in functions that return void.
    QWidget* found = Form1->findChild<QWidget*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

QWidget* focused() {
    QWidget* focus = QApplication::focusWidget();
    EXPECT_NE(focus, nullptr) << "no control has the focus";
    return focus;
}

// Runs one step. The focus is looked up anew for each typing or key step, so after a Tab the next
// keys go to the control that the Tab reached, as they would for a user. A new kind of step needs
// a branch of its own: whatever the first three do not match is taken for a Click, and std::get
// throws if it is not.
void perform(const Step& step) {
    if (const auto* typed = std::get_if<Typed>(&step)) {
        QTest::keyClicks(focused(), typed->text);
    } else if (const auto* key = std::get_if<Key>(&step)) {
        QTest::keyClick(focused(), key->key, key->modifiers);
    } else if (const auto* wheel = std::get_if<Wheel>(&step)) {
        QWidget* target = control(wheel->control);
        // A scroll area takes the wheel through its viewport, which is the widget under the
        // pointer there, so the event is sent to the viewport as a real one would be.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(target))
            target = area->viewport();
        const QPointF at = target->rect().center();
        for (int i = 0; i < wheel->events; ++i) {
            // A touchpad's events come in phases, with a delta in pixels beside the angle.
            const Qt::ScrollPhase phase = !wheel->touchpad        ? Qt::NoScrollPhase
                                          : i == 0                ? Qt::ScrollBegin
                                          : i + 1 < wheel->events ? Qt::ScrollUpdate
                                                                  : Qt::ScrollEnd;
            // Of ten touchpad events the first begins the gesture, the next eight update it and
            // the tenth ends it. Their pixel delta is half the angle, so 24 gives 12. Mouse wheel
            // events have no phase and a null pixel delta.
            QWheelEvent event(at, target->mapToGlobal(at),
                              wheel->touchpad ? QPoint(0, wheel->angle / 2) : QPoint(),
                              QPoint(0, wheel->angle), Qt::NoButton, Qt::NoModifier, phase, false);
            QApplication::sendEvent(target, &event);
        }
        QCoreApplication::processEvents();
    } else {
        QWidget* target = control(std::get<Click>(step).control);
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
    }
}

/// What a field or a label shows.
QString textOf(const char* name) {
    QWidget* shown = control(name);
    if (const auto* field = qobject_cast<QLineEdit*>(shown))
        return field->text();
    if (const auto* label = qobject_cast<QLabel*>(shown))
        return label->text();
    // Also reached when the control is missing: qobject_cast of null gives null, so the test fails
    // with a message instead of crashing.
    ADD_FAILURE() << name << " shows no text";
    return {};
}

/// The room for text inside a line edit, as the field lays it out.
int textRoom(const QLineEdit* field) {
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = field->rect();
    // The style takes the frame off the rectangle by lineWidth, which initFrom does not set;
    // without this line the room would come out too wide.
    option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
    const QRect contents =
        field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
    const QMargins margins = field->textMargins();
    return contents.width() - margins.left() - margins.right() - 2 * 2; // the field's own margin
}

/// The room that a caption has in its control.
int captionRoom(const QWidget* control) {
    // A push button is taken to need 8 pixels of its width for its border; other controls have
    // their whole width for the caption.
    return qobject_cast<const QPushButton*>(control) ? control->width() - 8 : control->width();
}

QString captionOf(const QWidget* control) {
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (const auto* button = qobject_cast<const QPushButton*>(control))
        return button->text();
    return {};
}

/// Whether a field shows its text from the first character on, once it is painted.
bool showsItsStart(const char* name) {
    auto* field = qobject_cast<QLineEdit*>(control(name));
    if (!field)
        return false;
    // A line edit works out how far its text is shifted when it paints, so pending paints must run
    // before positions are asked for.
    QCoreApplication::processEvents();
    const int textLeft = (field->width() - textRoom(field)) / 2;
    // The cursor standing at 0 is not enough. The second test asks which position lies one pixel
    // inside the left edge of the text: a field still showing a later part would answer with a
    // higher number. textLeft takes the width that the text cannot use as split equally between
    // both sides.
    return field->cursorPosition() == 0 &&
           field->cursorPositionAt(QPoint(textLeft + 1, field->height() / 2)) == 0;
}

// members is the count with its words and the list, as the report writes them: for action 1, "1
// element: 3" and "[3]" the entry is a blank line, the numbered title, "Set contains 1 element: 3"
// and "Set constructor: [3]".
QStringList includeReport(int action, const QString& members, const QString& constructor) {
    return {"", QString::number(action) + ". Action: \"Include\"", "Set contains " + members,
            "Set constructor: " + constructor};
}

// One row of the table below. A report or messages left out is still a claim: nothing below the
// heading, no message. A focus left null and numbers left at -1 are not checked, so 0 actions can
// be demanded as such. Designated initializers must follow the order of these fields.
struct Session {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::vector<Step> steps{};
    std::vector<std::pair<const char*, QString>> shows{}; // field or label, its text
    QStringList report{};                                 // the lines after "Tests results"
    bool reportInOrder = false; // report lists some lines only, in the order they come
    QStringList messages{};
    const char* focus = nullptr;           // where the focus ends
    std::vector<const char*> startShown{}; // fields that show their first character
    int actions = -1;                      // actionCounter afterwards, where it says something
    int reportLinesAboveEnd = -1;          // where the report's view stands, where it says
};

// GoogleTest finds this overload through the namespace of Session and prints the name with a
// failure; without it the struct's bytes would be printed.
void PrintTo(const Session& s, std::ostream* out) {
    *out << s.name;
}

// Gives the first count odd numbers: 3 with "," gives 1,3,5. No two of them are neighbours, so a
// constructor made of them cannot be shortened into ranges.
QString oddNumbers(int count, const QString& glue) {
    QStringList numbers;
    for (int n = 0; n < count; ++n)
        numbers << QString::number(2 * n + 1);
    return numbers.join(glue);
}

// The numbers 1 to 119 make a text of 186 characters. A byte with its odd bits set is 2 + 8 + 32 +
// 128 = 170, and 120 / 8 = 15 such bytes form the omnium text that the session with this
// constructor expects.
const QString longConstructor = "[" + oddNumbers(60, ",") + "]";

/// The report of the constructor 0,2000000: its byte form is a line of some 750,000 characters.
const QStringList reportWithALongLine = {
    separator,    "1. On the basis of a set constructor ", "0,2000000", "was created a set ",
    "0, 2000000", " written in the omnium form is: ",      "Card set=2"};

// From Edit1, where a fresh window puts the focus, Tab reaches Memo1, Button2, Button3, Button4
// and Button1 in turn, Button7 with the seventh press, Edit6 with the eighth and then Edit2; the
// steps count on this order. The top of a range is raised to the end of its last byte: 20 gives
// 23, room for 24 numbers, and 9 gives 15. In omnium form 1, 2, 3 make 2 + 4 + 8 = 14 and 10 is
// bit 2 of the next byte, 4, hence (14, 4).
const Session sessions[] = {
    {.name = "FirstNumberTypedAtStart",
     .steps = {Typed{"5"}, enter},
     .shows = {{"Edit1", "5"}},
     .report = {"", "Action: \"Enter edit\".", "Set contents - 1 element: 5"}},
    {.name = "ClickIntoTheNumberFieldAtStartAndAdd",
     .steps = {Click{"Edit1"}, Typed{"3"}, Click{"Button2"}},
     .shows = {{"Edit1", "3"}},
     .report = includeReport(1, "1 element: 3", "[3]")},
    {.name = "TabAndShiftTabPassClearSetWithoutAMessage",
     .steps = {tab, tab, tab, tab, tab, backTab, backTab},
     .focus = "Button3"},
    {.name = "EnterOnClearSetClearsTheSet",
     .steps = {Typed{"3"}, tab, tab, enter, tab, tab, enter},
     .shows = {{"Edit1", "3"}},
     .report = includeReport(1, "1 element: 3", "[3]") +
               QStringList{"2. EmptySet; Set contains 0 elements", "Set constructor: []"},
     .focus = "Button4"},
    {.name = "SpaceOnClearSetReachesItsKeyHandlerAndPressesIt",
     .steps = {Typed{"6"}, enter, tab, tab, tab, tab, Key{Qt::Key_Space}},
     .report = {"", "Action: \"Enter edit\".", "Set contents - 1 element: 6",
                "1. EmptySet; Set contains 0 elements", "Set constructor: []"},
     .messages = {"   32"},
     .focus = "Button4"},
    {.name = "OtherCharactersOnClearSetReachItsKeyHandler",
     .steps = {tab, tab, tab, tab, Typed{"a"}, Key{Qt::Key_Escape}},
     .messages = {"a  97", QString(QChar(27)) + "  27"},
     .focus = "Button4",
     .actions = 0},
    {.name = "AddDeleteAndClearByKeyboardAlone",
     .steps = {Typed{"3"}, tab, tab, enter, backTab, backTab, Typed{"5"}, tab, tab, enter, tab,
               enter, tab, enter},
     .shows = {{"Edit1", "5"}},
     .report = includeReport(1, "1 element: 3", "[3]") +
               includeReport(2, "2 elements: 3, 5", "[3,5]") +
               QStringList{"", "3. Action: \"Exclude\"", "The set contains 1 element: 3",
                           "Set constructor: [3]", "4. EmptySet; Set contains 0 elements",
                           "Set constructor: []"},
     .focus = "Button4",
     .actions = 4},
    {.name = "WorkingRangeSetByEnter",
     .steps = {tab, tab, tab, tab, tab, tab, tab, tab, Typed{"20"}, enter},
     .shows = {{"Edit6", "23"}, {"Label4", expectedCapacityText(24)}},
     .focus = "Edit6",
     .startShown = {"Edit6"}},
    {.name = "WorkingRangeSetByTab",
     .steps = {tab, tab, tab, tab, tab, tab, tab, tab, Typed{"9"}, tab},
     .shows = {{"Edit6", "15"}, {"Label4", expectedCapacityText(16)}},
     .focus = "Edit2"},
    {.name = "ConstructorTypedIntoEdit2AndLeftWithTab",
     .steps = {Click{"Edit2"}, Typed{"[1..3,10]"}, tab},
     .shows = {{"Edit2", "[1..3,10]"},
               {"Edit3", "1..3,10"},
               {"Edit4", "[1..3,10]"},
               {"Edit5", "(14, 4)"}},
     .report = {"", separator, "1. On the basis of a set constructor ", "[1..3,10]",
                "was created a set ", "1, 2, 3, 10",
                " written in the omnium form is: ", "Card set=4", "(14, 4)"},
     .focus = "Button6",
     .startShown = {"Edit3", "Edit4", "Edit5"},
     .actions = 1},
    {.name = "ByteFormTypedIntoEdit5",
     .steps = {Click{"Edit5"}, Typed{"(0,9, 66)"}, enter},
     .shows = {{"Edit2", ""}, {"Edit3", ""}, {"Edit4", "[8,11,17,22]"}, {"Edit5", "(0, 9, 66)"}},
     .report = {"(0, 9, 66)", "", "1. Action: \"Show content of a set given in omnium form \"",
                "The given set, i.e. \"(0, 9, 66)\" contains 4 elements.",
                "Its content is: \"8, 11, 17, 22\"", "The set constructor is: [8,11,17,22]"},
     .focus = "Edit5",
     .startShown = {"Edit4", "Edit5"},
     .actions = 1},
    {.name = "CompareTwoSetsPressedWithEnter",
     .steps = {tab, tab, tab, tab, tab, tab, tab, enter},
     .report = {"", " " + separator, "1. A two sets partialy overlaping were generated, i.e.",
                "[0..5,14,64..65,67] and [0..5,14].",
                "Set [0..5,14,64..65,67] contains numbers: 0, 1, 2, 3, 4, 5, 14, 64, 65, 67",
                "Set [0..5,14] contains numbers: 0, 1, 2, 3, 4, 5, 14", "",
                "Omnium form of the 1-th set, i.e. [0..5,14,64..65,67], is:    ( 63 64 0 0 0 0 "
                "0 0 11)",
                "Omnium form of the 2-nd set, i.e. [0..5,14], is:    ( 63 64 0 0 0 0 0 0)", "",
                "Comparation results:", "0", "", separator},
     .focus = "Button7",
     .actions = 1},
    {.name = "SumDifferenceProductPressedWithEnter",
     .steps = {tab, tab, tab, tab, tab, enter},
     .report = {"", separator, "1. Two random, partly overlaping sets of numbers were generated.",
                "2. Action: \"Sets difference\"", "3. Action: \"Summ of sets\"",
                "4. Action: \"Sets product\"", "", separator},
     .reportInOrder = true,
     .focus = "Button1",
     .actions = 4},
    {.name = "LongWrittenFieldsShowTheirStart",
     .steps = {Click{"Edit2"}, Typed{longConstructor}, enter},
     .shows = {{"Edit3", longConstructor.mid(1, longConstructor.size() - 2)},
               {"Edit4", longConstructor}},
     .report = {"", separator, "1. On the basis of a set constructor ", longConstructor,
                "was created a set ", oddNumbers(60, ", "), " written in the omnium form is: ",
                "Card set=60", "(" + QStringList(15, "170").join(", ") + ")"},
     .focus = "Edit2",
     .startShown = {"Edit3", "Edit4", "Edit5"},
     .actions = 1},
    {.name = "ANumberFieldRewrittenAfterAMessageShowsItsStart",
     .steps = {Typed{"99999999999"}, enter},
     .shows = {{"Edit1", "0"}},
     .report = {"", "Action: \"Enter edit\".", "Set contents - 1 element: 0"},
     .messages = {"The text does not represent a number!;\r\nAs a substitut 0 will be returned"},
     .focus = "Edit1",
     .startShown = {"Edit1"}},
    {.name = "ALabelClickWritesTheExampleFromItsStart",
     .steps = {Click{"Label14"}},
     .shows = {{"Edit2", "i.e.  [8,11,17,22,8]"},
               {"Edit4", "[8,11,17,22]"},
               {"Edit5", "(0, 9, 66)"}},
     .report = {"", separator, "1. On the basis of a set constructor ", "i.e.  [8,11,17,22,8]",
                "was created a set ", "8, 11, 17, 22",
                " written in the omnium form is: ", "Card set=4", "(0, 9, 66)"},
     .focus = "Edit1",
     .startShown = {"Edit2", "Edit3", "Edit4", "Edit5"},
     .actions = 1},
    // Three lines a notch (the toolkit's default), from the end that the report followed.
    {.name = "TheWheelScrollsAReportWithALongLine",
     .steps = {Click{"Edit2"}, Typed{"0,2000000"}, enter, Wheel{"Memo1", 3, 120}},
     .report = reportWithALongLine,
     .reportInOrder = true,
     .focus = "Edit2",
     .actions = 1,
     .reportLinesAboveEnd = 9},
    {.name = "ATouchpadScrollsAReportWithALongLine",
     .steps = {Click{"Edit2"}, Typed{"0,2000000"}, enter, Wheel{"Memo1", 10, 24, true}},
     .report = reportWithALongLine,
     .reportInOrder = true,
     .focus = "Edit2",
     .actions = 1,
     .reportLinesAboveEnd = 6},
};

/// Whether every line of wanted comes in lines, in that order.
bool inOrder(const QStringList& wanted, const QStringList& lines) {
    qsizetype at = 0;
    for (const QString& line : wanted) {
        // The search resumes after the previous match, so other lines may stand between the wanted
        // ones, such as those with random numbers, but the order may not change. An empty list
        // passes.
        at = lines.indexOf(line, at);
        if (at < 0)
            return false;
        // Without this step a line wanted twice in a row would be satisfied by a single one.
        ++at;
    }
    return true;
}

} // namespace

class UserPath : public BenchTest, public ::testing::WithParamInterface<Session> {};

TEST_P(UserPath, GoesAsTheUserExpects) {
    // The results are compared after the last step, none in between, and with EXPECT, so one wrong
    // field does not hide what else went wrong in the session.
    const Session& s = GetParam();
    for (const Step& step : s.steps)
        perform(step);

    for (const auto& [shown, text] : s.shows)
        EXPECT_EQ(textOf(shown), text) << shown;
    if (s.reportInOrder) {
        EXPECT_TRUE(inOrder(s.report, linesAfter(1))) << linesAfter(1).join('\n').toStdString();
    } else {
        EXPECT_EQ(linesAfter(1), s.report);
    }
    EXPECT_EQ(QStringList(messages.begin(), messages.end()), s.messages);
    if (s.focus) {
        EXPECT_EQ(QApplication::focusWidget(), control(s.focus));
    }
    for (const char* field : s.startShown)
        EXPECT_TRUE(showsItsStart(field)) << field;
    if (s.actions >= 0) {
        EXPECT_EQ(actionCounter, s.actions);
    }
    if (s.reportLinesAboveEnd >= 0) {
        const QScrollBar* bar = Form1->Memo1->verticalScrollBar();
        // The bar counts lines: three wheel notches of three lines leave it 9 short of its
        // maximum, and ten touchpad events of 24 add up to 240, two notches or 6 lines.
        EXPECT_EQ(bar->maximum() - bar->value(), s.reportLinesAboveEnd);
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, UserPath, ::testing::ValuesIn(sessions),
                         [](const ::testing::TestParamInfo<Session>& p) { return p.param.name; });

// ---- The window on the screen -----------------------------------------------------------------

TEST(OnScreenStart, ThePromptShowsUntilTheWindowFirstGetsTheFocus) {
    // The application and the window are built here rather than by BenchTest, whose window has
    // already had the focus when a test starts and so has lost the prompt.
    startFreshBench();
    int argc = 1;
    // argv needs writable characters and a null at its end. It and argc must outlive the
    // application, so they are declared before it.
    char name[] = "user_path_test";
    char* argv[] = {name, nullptr};
    Application application(argc, argv);
    std::vector<QString> messages;
    const auto previous = Omniums::setMessageHandler(
        [&](const std::u16string& text) { messages.push_back(QString::fromStdU16String(text)); });
    {
        // The inner block destroys the window while the application and the message handler are
        // still in place, so a message raised on the way out would be recorded too.
        TForm1 window;
        Form1 = &window;
        EXPECT_EQ(window.Edit1->text(), "Write a number >=0");
        EXPECT_LE(window.Edit1->fontMetrics().horizontalAdvance(window.Edit1->text()),
                  textRoom(window.Edit1));
        window.show();
        // The focus comes only with activation, which the window system grants in its own time, so
        // the test waits for it. If it does not come, the checks below mean nothing and the test
        // stops.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        EXPECT_EQ(QApplication::focusWidget(), window.Edit1);
        EXPECT_EQ(window.Edit1->text(), "");
        // Clicking into the field now changes nothing: the focus does not move.
        QTest::mouseClick(window.Edit1, Qt::LeftButton);
        QTest::keyClicks(window.Edit1, "12");
        EXPECT_EQ(window.Edit1->text(), "12");
        Form1 = nullptr;
    }
    // The handler set above refers to the local messages and must not stay in place once that
    // vector is gone.
    Omniums::setMessageHandler(previous);
    EXPECT_TRUE(messages.empty());
}

class OnScreen : public BenchTest {};

TEST_F(OnScreen, TheWindowLiesInsideTheAvailableAreaOfItsScreenAtItsSize) {
    const QRect available = Form1->screen()->availableGeometry();
    // The frame includes the title bar and borders that a window manager adds. Their size differs
    // between platforms, so it is measured as the difference from the window's own size.
    const QRect frame = Form1->frameGeometry();
    // Moved, and resized only where the layout and the frame do not fit the area.
    const QSize decoration = frame.size() - Form1->size();
    if (available.width() >= 1386 + decoration.width() &&
        available.height() >= 770 + decoration.height()) {
        EXPECT_EQ(Form1->size(), QSize(1386, 770));
    }
    // At 482, 10 unless that would run off the screen; then only as far as it must, and to the
    // area's edge where the window is larger than the area.
    if (frame.width() <= available.width()) {
        EXPECT_TRUE(frame.left() >= available.left() && frame.right() <= available.right());
        // On an area 1600 pixels wide from 0, a frame of 1386 at 482 would end at 1867, past 1599,
        // so it stands at 214 instead and touches the right edge.
        EXPECT_TRUE(frame.left() == 482 || frame.right() == available.right()) << frame.left();
    } else {
        EXPECT_EQ(frame.left(), available.left());
    }
    if (frame.height() <= available.height()) {
        EXPECT_TRUE(frame.top() >= available.top() && frame.bottom() <= available.bottom());
        EXPECT_TRUE(frame.top() == 10 || frame.bottom() == available.bottom()) << frame.top();
    } else {
        EXPECT_EQ(frame.top(), available.top());
    }
    // "HALT!", the sandbox's output labels and the report's scroll bar are within reach.
    for (const QWidget* part :
         {static_cast<QWidget*>(Form1->Button5), static_cast<QWidget*>(Form1->Label9),
          static_cast<QWidget*>(Form1->Memo1->verticalScrollBar())}) {
        const QRect onScreen(part->mapToGlobal(QPoint(0, 0)), part->size());
        // On narrower screens these parts may be out of view until the window's contents are
        // scrolled, so they are required on the screen only from a width of 1600.
        if (available.width() >= 1600) {
            EXPECT_TRUE(available.contains(onScreen)) << part->objectName().toStdString();
        }
    }
}

TEST_F(OnScreen, EveryCaptionFitsItsControlAndOnlyThoseThatWouldNotAreSqueezed) {
    const QString face = QFontInfo(Form1->font()).family();
    EXPECT_TRUE(face == "MS Sans Serif" || face == "Liberation Sans") << face.toStdString();
    std::printf("window face: %s, scale %.1f\n", qPrintable(face), Form1->devicePixelRatioF());
    int checked = 0;
    for (const QWidget* control : Form1->findChildren<QWidget*>()) {
        const QString caption = captionOf(control);
        if (caption.isEmpty() || control == Form1->Label4 || control == Form1->Button1)
            continue; // Label4 sizes itself; "+, -, *" wraps
        ++checked;
        const QFont font = control->font();
        EXPECT_LE(QFontMetrics(font).horizontalAdvance(caption), captionRoom(control))
            << control->objectName().toStdString() << " cuts \"" << caption.toStdString() << '"';
        // Stretch 100 is the normal width and AnyStretch means that none was set, so only a font
        // with a changed width goes on to be measured again at 100, where its caption must not
        // fit.
        if (font.stretch() != QFont::AnyStretch && font.stretch() != 100) {
            QFont unsqueezed = font;
            unsqueezed.setStretch(100);
            EXPECT_GT(QFontMetrics(unsqueezed).horizontalAdvance(caption), captionRoom(control))
                << control->objectName().toStdString() << " is squeezed without need";
            std::printf("squeezed: %s to %d%%\n", qPrintable(control->objectName()),
                        font.stretch());
        }
    }
    // Guards the loop itself: if a control lost its caption or was no longer found, the loop would
    // check fewer of them and still pass.
    EXPECT_EQ(checked, 19);
    // The group box's title.
    EXPECT_LE(Form1->GroupBox1->fontMetrics().horizontalAdvance(Form1->GroupBox1->title()),
              Form1->GroupBox1->width() - 16);
}

TEST_F(OnScreen, ALongMessageScrollsInsideABoxThatFitsTheScreen) {
    // 25,000 words pasted into the range field, then Enter: the real box.
    Omniums::setMessageHandler([this](const std::u16string& text) {
        messages.push_back(QString::fromStdU16String(text));
        showMessageBox(text);
    });
    QStringList words;
    // The words run from word0 to word99 and then start over; with the blanks between them they
    // make 172,499 characters.
    for (int i = 0; i < 25000; ++i)
        words << QStringLiteral("word%1").arg(i % 100);
    const QString pasted = words.join(' ');
    QGuiApplication::clipboard()->setText(pasted);

    QRect boxFrame, available;
    QString boxText;
    int scrollRange = -1, boxes = 0;
    bool pressed = false, closedByEnter = true;
    // The closer must be running before Enter opens the box. It calls this function with the open
    // box: false leaves the box to the Enter sent here, true has the closer close it. A second
    // call therefore means that Enter did not close the box.
    MessageBoxCloser closer([&](QMessageBox& box) {
        if (pressed) { // still open after Enter
            closedByEnter = false;
            return true;
        }
        ++boxes;
        boxFrame = box.frameGeometry();
        available = box.screen()->availableGeometry();
        boxText = box.text();
        // Without a scroll area scrollRange keeps its -1, and the check for a range above 0 fails.
        if (const auto* scroller = box.findChild<QAbstractScrollArea*>())
            scrollRange = scroller->verticalScrollBar()->maximum();
        // Closed as the user closes it: Enter to whatever has the focus in it.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == &box ? focus : &box, Qt::Key_Return);
        pressed = true;
        return false;
    });
    for (int i = 0; i < 8; ++i)
        perform(tab);
    // Eight Tabs lead from Edit1 to Edit6. With the focus anywhere else the paste would land in
    // the wrong control, so the test stops.
    ASSERT_EQ(QApplication::focusWidget(), Form1->Edit6);
    QTest::keyClick(focused(), Qt::Key_V, Qt::ControlModifier);
    // A QLineEdit holds 32,767 characters by default, so the whole text can arrive only if this
    // field's limit has been raised.
    ASSERT_EQ(Form1->Edit6->text(), pasted);
    perform(enter);
    closer.stop();

    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(boxText == pasted + " is not a number!"); // the text itself, unchanged
    EXPECT_TRUE(available.contains(boxFrame)) << boxFrame.width() << "x" << boxFrame.height()
                                              << " at " << boxFrame.x() << "," << boxFrame.y();
    EXPECT_GT(scrollRange, 0);
    EXPECT_TRUE(closedByEnter);
    // Input that is no number leaves the range as it was, 0 to 7.
    EXPECT_EQ(rangeTop, 7);

    // A short message keeps the toolkit's own box.
    // The offscreen platform has no window manager to give the focus back; do as one would.
    QTest::qWait(50);
    Form1->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    ASSERT_EQ(QApplication::focusWidget(), Form1->Edit6)
        << focused()->metaObject()->className() << " in "
        << focused()->window()->metaObject()->className() << " visible "
        << focused()->window()->isVisible();
    // Starts at true so that the test also fails when no box appears at all.
    bool scrolls = true;
    MessageBoxCloser shortCloser([&](QMessageBox& box) {
        scrolls = box.findChild<QAbstractScrollArea*>() != nullptr;
        return true;
    });
    // Selects the whole old text, so the x replaces it instead of joining it.
    QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
    perform(Typed{"x"});
    perform(enter);
    shortCloser.stop();
    EXPECT_FALSE(scrolls);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], "x is not a number!");
}
