// The window: its controls as the layout table places them, which handler each control's
// events reach, and the handlers, each handing over to its panel.
#include "OmniumTestUnit1.h"

#include "Accessibility.h"
#include "ContentScroller.h"
#include "Controls.h"
#include "Dispatch.h"
#include "ReportAppend.h"
#include "ReportArea.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

// Builds the test window, binds its controls' events to handlers, and passes the work on to two
// panels, singleSet and sandbox, or to a free experiment function. Construction order matters:
// controls first, then the panels that are given them, then the event binding, and last
// FormCreate, which starts both panels. Events arrive through clicked signals, eventFilter and the
// application's focusChanged signal, and the handler for each comes from a small binding table and
// runs inside dispatch. Form1 is null until main sets it after the constructor, so code that uses
// it has to allow for null.
TForm1* Form1 = nullptr;

// ---- The window -----------------------------------------------------------------------------

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setupWindow();
    setupLeftHalf();
    setupSandbox();
    // This has to follow setupLeftHalf, which creates Edit1, Label4 and Edit6; before that the
    // panel would be given pointers that aim at no control yet.
    singleSet.emplace(
        SingleSetPanel::Controls{.number = Edit1, .capacity = Label4, .range = Edit6});
    sandbox.emplace(SandboxPanel::Controls{.constructorField = Edit2,
                                           .cleanedField = Edit3,
                                           .rebuiltField = Edit4,
                                           .byteFormField = Edit5,
                                           .constructorLabel = Label5,
                                           .constructorExample = Label14,
                                           .byteFormExample = Label13,
                                           .box = GroupBox1,
                                           .note = Label109,
                                           .remark = Label110});
    // Binding waits until both panels exist, because most handlers go straight through singleSet
    // or sandbox, and these hold nothing before emplace.
    bindEvents();
    keepOnScreen(); // over the controls, the scroll bars that a small screen needs
    FormCreate(this);
}

void TForm1::setupWindow() {
    installAccessibleInterfaces();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Omnium - test"));
    QFont windowFont = font();
    // The face that the layout was measured for, else a narrow sans-serif face that Debian has.
    windowFont.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")});
    // The size is in pixels because the controls sit at fixed pixel coordinates; a size in points
    // would change with the screen's resolution setting while the boxes around the text would not.
    windowFont.setPixelSize(11);
    // Latin text needs no shaping; without it long texts lay out in two thirds of the time.
    windowFont.setStyleStrategy(QFont::PreferNoShaping);
    setFont(windowFont);
    // This area holds the controls as the layout places them: Button5 reaches furthest both ways,
    // to x 1288 + 65 = 1353 and y 724 + 33 = 757.
    scroller = new ContentScroller(this, QSize(1386, 770));
    keepOnScreen();
}

// Runs three times: before the controls exist, after they are made, and once more when the window
// is first active and its frame can be measured.
void TForm1::keepOnScreen() {
    const QRect available = screen()->availableGeometry();
    // The difference of the two sizes is what the frame adds; an outer size of 1394 by 800 around
    // 1386 by 770 gives 8 by 30. The fit comes before the move, which reads frameGeometry again
    // and so sees any new size.
    scroller->fit(frameGeometry().size() - size(), available);
    // QWidget::move places the corner of the frame, not of the contents, so the position is worked
    // out from the frame's size too.
    move(insideArea(QPoint(482, 10), frameGeometry().size(), available));
}

void TForm1::changeEvent(QEvent* event) {
    // Only once the window is on the screen is the size of its frame known.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !placedWithFrame) {
        // Set before the call, so that an activation arriving while the window is being resized
        // does not start this again. Later activations leave the window where the user has put it.
        placedWithFrame = true;
        keepOnScreen();
    }
    QWidget::changeEvent(event);
}

// The four numbers given to each maker are left, top, width and height in window coordinates.
// Despite its name, this also makes Memo1 and Button5, which lie partly or wholly in the right
// half.
void TForm1::setupLeftHalf() {
    Label1 = makeLabel(this, "Label1", 49, 11, 235, 33, QStringLiteral("Omniums checker"));
    QFont titleFont = Label1->font();
    titleFont.setPixelSize(29);
    Label1->setFont(titleFont);
    // The caption is fitted only once the 29 pixel font is in place, since makeLabel ran before
    // the font was enlarged.
    fitCaption(Label1, Label1->text(), Label1->width());
    Label1->setAlignment(Qt::AlignCenter);
    QPalette titlePalette = Label1->palette();
    titlePalette.setColor(QPalette::WindowText, Qt::blue);
    Label1->setPalette(titlePalette);

    Label2 = makeLabel(this, "Label2", 24, 704, 55, 13, QStringLiteral("OmniumTest"));
    Label3 = makeLabel(this, "Label3", 408, 712, 77, 13, QStringLiteral("See README.md"));

    Label4 = makeLabel(this, "Label4", 24, 59, 32, 13, QString());
    Label4->setAccessibleName(QStringLiteral("Capacity of the current set"));

    Label12 = makeLabel(this, "Label12", 408, 112, 72, 13, QStringLiteral("Numbers range"));

    Edit1 = makeEdit(this, "Edit1", 24, 112, 105, 21);
    writeField(Edit1, QStringLiteral("Write a number >=0"));
    setHint(Edit1, QStringLiteral("A number to add or to remove from a set"));

    Memo1 = makeControl<ReportMemo>(this, "Memo1", 8, 296, 1337, 393);
    Memo1->setPlainText(QStringLiteral("Tests results"));
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A QPlainTextEdit by default takes Tab as text; this keeps Tab moving along the focus chain
    // that bindEvents sets.
    Memo1->setTabChangesFocus(true);
    Memo1->setAccessibleName(QStringLiteral("Tests results"));
    // Registered before the constructor starts the panels, so that the report area is known by the
    // time their code runs.
    setReportArea(Memo1);

    Button2 = makeButton(this, "Button2", 141, 96, 90, 21, QStringLiteral("Add the number"));
    setHint(Button2, QStringLiteral("Add the set the number seen in the edit window"));
    Button3 = makeButton(this, "Button3", 141, 128, 90, 21, QStringLiteral("Delete the number"));
    setHint(Button3, QStringLiteral("Remove from the set the number seen in the edit window"));
    Button4 = makeButton(this, "Button4", 240, 128, 90, 21, QStringLiteral("Clear set"));
    setHint(Button4, QStringLiteral("Remove all members from the set"));

    Button1 = new WrappingButton(this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(351, 96, 18, 53);
    Button1->setText(QStringLiteral("+, -, *"));
    Button1->setAccessibleName(Button1->text());
    QFont operationsFont = Button1->font();
    operationsFont.setPixelSize(13);
    Button1->setFont(operationsFont);
    setHint(Button1, QStringLiteral("Compute summ, difference and product of two sets"));

    Button5 = makeButton(this, "Button5", 1288, 724, 65, 33, QStringLiteral("HALT!"));
    Button7 = makeButton(this, "Button7", 240, 96, 90, 25, QStringLiteral("compare 2 sets"));

    Edit6 = makeEdit(this, "Edit6", 408, 128, 72, 21);
    nameByLabel(Edit6, Label12);
}

// Apart from the group box itself, positions here are relative to the box, not the window: Edit2
// at (263, 70) stands at (576 + 263, 16 + 70) = (839, 86) in the window's layout.
void TForm1::setupSandbox() {
    GroupBox1 = makeControl<QGroupBox>(this, "GroupBox1", 576, 16, 761, 257);
    GroupBox1->setTitle(QStringLiteral("Independent sandbox"));
    GroupBox1->setAccessibleName(GroupBox1->title());
    QWidget* box = GroupBox1;

    Label5 = makeLabel(box, "Label5", 149, 66, 101, 13, QStringLiteral("Given set constructor"));
    Label5->setLayoutDirection(Qt::RightToLeft);
    // In a right-to-left widget Qt swaps AlignLeft and AlignRight unless AlignAbsolute is given.
    // Without that flag this caption would move to the left edge, away from its field; Label7 and
    // Label8 need it for the same reason.
    Label5->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    Label6 = makeLabel(box, "Label6", 586, 141, 143, 13,
                       QStringLiteral("Reconstructed set constructor"));
    Label6->setLayoutDirection(Qt::LeftToRight);
    Label7 = makeLabel(box, "Label7", 586, 108, 159, 13,
                       QStringLiteral("Corrected, proceeded constructor"));
    Label7->setLayoutDirection(Qt::RightToLeft);
    Label7->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    Label8 = makeLabel(box, "Label8", 99, 173, 151, 13,
                       QStringLiteral("Given set in the omnium format"));
    Label8->setLayoutDirection(Qt::RightToLeft);
    Label8->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    Label9 = makeLabel(box, "Label9", 586, 175, 164, 13,
                       QStringLiteral("Obtained set in the omnium format"));
    Label10 = makeLabel(box, "Label10", 89, 40, 161, 13,
                        QStringLiteral("Input: Write down and press Enter"));
    Label10->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label11 = makeLabel(box, "Label11", 586, 41, 92, 13, QStringLiteral("Output, just look at:"));
    Label109 = makeLabel(box, "Label109", 263, 224, 44, 13, QString());
    Label109->setAccessibleName(QStringLiteral("Sandbox note"));
    Label110 = makeLabel(box, "Label110", 514, 224, 44, 13, QString());
    Label110->setAlignment(Qt::AlignRight | Qt::AlignTop);
    Label110->setWordWrap(true);
    Label110->setAccessibleName(QStringLiteral("Sandbox remark"));
    Label13 = makeLabel(box, "Label13", 99, 187, 59, 13, QStringLiteral("i.e.  (0,9, 66)"));
    Label14 = makeLabel(box, "Label14", 149, 80, 86, 13, QStringLiteral("i.e.  [8,11,17,22,8]"));

    Edit2 = makeEdit(box, "Edit2", 263, 70, 295, 21);
    nameByLabel(Edit2, Label5);
    Button6 = makeButton(box, "Button6", 263, 37, 295, 21,
                         QStringLiteral("Reconstruct  set from a given constructor"));
    Edit3 = makeEdit(box, "Edit3", 263, 104, 295, 21);
    nameByLabel(Edit3, Label7);
    Edit4 = makeEdit(box, "Edit4", 263, 137, 295, 21);
    nameByLabel(Edit4, Label6);
    Edit5 = makeEdit(box, "Edit5", 263, 171, 295, 21);
    nameByLabel(Edit5, Label8);
}

namespace {

// Which handler each control's events reach, one table per kind of event.

template <class Handler>
struct Binding {
    // Held as a plain QObject pointer, so that it compares directly with the object an event
    // filter or focus change reports.
    QObject* control;
    Handler handler;
};

using Notification = void (TForm1::*)(QObject*);
using KeyDown = void (TForm1::*)(QObject*, std::uint16_t&, Qt::KeyboardModifiers);
using KeyPress = void (TForm1::*)(QObject*, char16_t&);

// Each call builds the table anew from the window's current pointers, so it may be called only
// after the setup functions have created the controls. The same holds for the tables below.
std::array<Binding<Notification>, 7> clicks(const TForm1& f) {
    return {{{f.Button1, &TForm1::Button1Click},
             {f.Button2, &TForm1::Button2Click},
             {f.Button3, &TForm1::Button3Click},
             {f.Button4, &TForm1::Button4Click},
             {f.Button5, &TForm1::Button5Click},
             {f.Button6, &TForm1::Button6Click},
             {f.Button7, &TForm1::Button7Click}}};
}

std::array<Binding<Notification>, 4> labelClicks(const TForm1& f) {
    return {{{f.Label5, &TForm1::Label5Click},
             {f.Label8, &TForm1::Label8Click},
             {f.Label13, &TForm1::Label13Click},
             {f.Label14, &TForm1::Label14Click}}};
}

std::array<Binding<Notification>, 1> enters(const TForm1& f) {
    return {{{f.Edit1, &TForm1::Edit1Enter}}};
}

std::array<Binding<Notification>, 3> exits(const TForm1& f) {
    return {{{f.Edit6, &TForm1::Edit6Exit},
             {f.Edit2, &TForm1::Edit2Exit},
             {f.Edit5, &TForm1::Edit5Exit}}};
}

std::array<Binding<KeyDown>, 1> keyDowns(const TForm1& f) {
    return {{{f.Edit1, &TForm1::Edit1KeyDown}}};
}

// Button4 is also in clicks. Enter on it becomes a click in eventFilter and never gets as far as
// this table.
std::array<Binding<KeyPress>, 4> keyPresses(const TForm1& f) {
    return {{{f.Edit6, &TForm1::Edit6KeyPress},
             {f.Button4, &TForm1::Button4KeyPress},
             {f.Edit2, &TForm1::Edit2KeyPress},
             {f.Edit5, &TForm1::Edit5KeyPress}}};
}

/// The handler bound to control in table, or nullptr.
template <class Table>
auto handlerOf(const Table& table, const QObject* control) -> decltype(table[0].handler) {
    const auto found = std::find_if(table.begin(), table.end(), [&](const auto& binding) {
        return binding.control == control;
    });
    // Null is the normal answer for a control without such a handler, and also for a null control,
    // which matches no entry; callers test the result before using it.
    return found == table.end() ? nullptr : found->handler;
}

} // namespace

void TForm1::bindEvents() {
    // Tab order: the focus chain of the window, the group box's controls after the group box.
    QWidget* chain[] = {Edit1,   Memo1, Button2, Button3, Button4, Button1, Button5,
                        Button7, Edit6, Edit2,   Button6, Edit3,   Edit4,   Edit5};
    // Each call puts the second control right after the first, so the pairs must be set from front
    // to back; 14 controls take 13 calls.
    for (std::size_t i = 0; i + 1 < std::size(chain); ++i)
        setTabOrder(chain[i], chain[i + 1]);

    // The cast is unchecked, so clicks may list push buttons only. The lambda copies control and
    // handler, because the table is a temporary that is gone once the loop ends.
    for (const auto& [control, handler] : clicks(*this))
        connect(static_cast<QPushButton*>(control), &QPushButton::clicked, this,
                [this, control = control, handler = handler] {
                    dispatch([&] { (this->*handler)(control); });
                });

    // Focus arrivals and departures, key downs, typed characters and label clicks.
    for (const auto& binding : keyDowns(*this))
        binding.control->installEventFilter(this);
    for (const auto& binding : keyPresses(*this))
        binding.control->installEventFilter(this);
    for (const auto& binding : labelClicks(*this))
        binding.control->installEventFilter(this);
    // Button4 already has this filter from the keyPresses loop. Qt keeps a filter object only once
    // per watched object, so its keys are still handled once.
    for (const auto& binding : clicks(*this))
        binding.control->installEventFilter(this); // Enter presses a focused push button
    // This signal reports focus moves in the whole application, message boxes included, which is
    // why the slot checks both widgets against this window.
    connect(qApp, &QApplication::focusChanged, this, &TForm1::onFocusChanged);
}

// Disconnecting by hand is needed because singleSet and sandbox are destroyed before QWidget's
// destructor runs, and a focus change then would reach handlers that use them.
TForm1::~TForm1() {
    // Closing the window in QWidget's destructor moves the focus; by then this is no TForm1.
    disconnect(qApp, &QApplication::focusChanged, this, &TForm1::onFocusChanged);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Tab and Shift+Tab only move the focus.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            return QWidget::eventFilter(watched, event);
        if (auto* button = qobject_cast<QPushButton*>(watched)) {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // The click reaches the handler through the clicked connection, which has its own
                // dispatch. Returning here keeps Enter from the key tables and from the button
                // itself.
                button->click();
                return true;
            }
        }
        // Key down comes before the typed characters, and both share one dispatch: an exception
        // from the first handler skips the characters of the same key.
        dispatch([&] {
            if (const KeyDown handler = handlerOf(keyDowns(*this), watched)) {
                std::uint16_t code = virtualKey(key->key());
                (this->*handler)(watched, code, key->modifiers());
            }
            if (const KeyPress handler = handlerOf(keyPresses(*this), watched)) {
                // One key event may carry several characters or none, and the handler runs once
                // for each.
                for (const QChar typed : typedCharacters(key)) {
                    char16_t character = typed.unicode();
                    (this->*handler)(watched, character);
                }
            }
        });
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const auto* widget = static_cast<QWidget*>(watched);
        const Notification handler = handlerOf(labelClicks(*this), watched);
        // A label pressed with the mouse also gets the release, wherever the pointer is by then.
        // The rectangle test lets the user cancel by dragging off the label before letting go.
        if (handler && mouse->button() == Qt::LeftButton &&
            widget->rect().contains(mouse->position().toPoint()))
            dispatch([&] { (this->*handler)(watched); });
    }
    return QWidget::eventFilter(watched, event); // the key or click goes on to the control
}

void TForm1::onFocusChanged(QWidget* old, QWidget* now) {
    // Null, which Qt reports when the application loses the focus, is no descendant either, so
    // switching to another program runs no exit handler.
    if (!isAncestorOf(now))
        return;
    scroller->showControl(now);
    // The window's first focus enters the control that gets it. After that only a move between
    // two controls of this window leaves one field and enters another; focus taken by a message
    // box or another window, and given back, is neither.
    const bool first = !focusArrived;
    // Stored before any handler runs: a message box opened by the very first enter handler gives
    // the focus back later, and that return must not count as the first arrival.
    focusArrived = true;
    if (!isAncestorOf(old) && !first)
        return;
    // Exit runs before enter: going from Edit6 to Edit1 applies the range and then clears the
    // number. On the first arrival old is normally null, finds no exit handler, and only the enter
    // part acts.
    dispatch([&] {
        if (const Notification handler = handlerOf(exits(*this), old))
            (this->*handler)(old);
        if (const Notification handler = handlerOf(enters(*this), now))
            (this->*handler)(now);
    });
}

// ---- The handlers ---------------------------------------------------------------------------

void TForm1::FormCreate(QObject*) {
    singleSet->start();
    sandbox->start();
}

// Runs on Enter and again when the focus leaves, so Enter followed by Tab applies the same text
// twice. Edit2Exit and Edit5Exit are reached in the same two ways.
void TForm1::Edit6Exit(QObject*) {
    singleSet->applyRange();
}

void TForm1::Edit6KeyPress(QObject*, char16_t& Key) {
    if (Key == u'\r')
        Edit6Exit(Edit6);
}

void TForm1::Button5Click(QObject*) {
    // _Exit runs no destructors or exit handlers and need not write out buffered output, so the
    // open streams are flushed first.
    std::fflush(nullptr);
    std::_Exit(0);
}

void TForm1::Edit1Enter(QObject*) {
    singleSet->clearNumber();
}

void TForm1::Edit1KeyDown(QObject*, std::uint16_t& Key, Qt::KeyboardModifiers) {
    if (Key == 13)
        singleSet->setToNumber();
}

void TForm1::Button2Click(QObject*) {
    singleSet->includeNumber();
}

void TForm1::Button3Click(QObject*) {
    singleSet->excludeNumber();
}

void TForm1::Button4Click(QObject*) {
    singleSet->clearSet();
}

void TForm1::Button4KeyPress(QObject*, char16_t& Key) {
    singleSet->showKey(Key);
}

void TForm1::Button1Click(QObject*) {
    operationsExperiment();
}

void TForm1::Button7Click(QObject*) {
    comparisonExperiment();
}

void TForm1::Edit2Exit(QObject*) {
    sandbox->constructorAction(SandboxPanel::From::field);
}

void TForm1::Edit2KeyPress(QObject*, char16_t& Key) {
    if (Key == u'\r')
        Edit2Exit(Edit2);
}

void TForm1::Button6Click(QObject*) {
    // If clicking the button takes the focus from Edit2, Edit2Exit runs first with From::field,
    // and this call follows with From::button.
    sandbox->constructorAction(SandboxPanel::From::button);
}

void TForm1::Edit5Exit(QObject*) {
    sandbox->byteFormAction();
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
    // The example has to be in place before the action runs. The action is called directly because
    // a plain label takes no focus when clicked, so Edit5 would see neither Enter nor an exit.
    sandbox->takeByteFormExample();
    Edit5Exit(Sender);
}

void TForm1::Label14Click(QObject* Sender) {
    sandbox->takeConstructorExample();
    Edit2Exit(Sender);
}

// ---- Messages -------------------------------------------------------------------------------

void showMessageBox(const std::u16string& text) {
    QString shown = fromU16(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Deleted once the event loop has control again rather than at once, so that whoever
    // still holds the box or its button from its time on the screen (the focus it had) can
    // look at it until then.
    const std::unique_ptr<QMessageBox, void (*)(QMessageBox*)> box(
        new ScreenBoundMessageBox(QMessageBox::NoIcon, QCoreApplication::applicationName(), shown,
                                  QMessageBox::Ok, Form1),
        [](QMessageBox* shownBox) { shownBox->deleteLater(); });
    // By default a message box guesses the format, and text that looks like HTML would be shown as
    // markup.
    box->setTextFormat(Qt::PlainText);
    // Read before the box opens and takes the focus. exec runs an event loop in which the control
    // could be destroyed; the QPointer then turns null instead of dangling.
    const QPointer<QWidget> focus = QApplication::focusWidget();
    {
        WaitForUser waiting;
        box->exec();
    }
    // A window manager does not always give the window back its activation (focus follows the
    // pointer, and the pointer is elsewhere): without it keys reach no control, and Tab moves
    // the focus without the controls' enter and exit. Ask for it, and give the control that
    // had the focus its focus back.
    if (Form1 && Form1->isVisible()) {
        Form1->activateWindow();
        // The focus may have been in another window or its control may be gone; only a control
        // still inside this window gets it back. onFocusChanged treats a return from the box as
        // neither exit nor enter.
        if (focus && Form1->isAncestorOf(focus))
            focus->setFocus(Qt::ActiveWindowFocusReason);
    }
}
