#include "OmniumTestUnit1.h"

#include "Dispatch.h"
#include "Texts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

using Omniums::TarrSet;

TForm1* Form1 = nullptr;
TarrSet currentSet;
TarrSet sandboxSet;
std::uint16_t actionCounter = 0;
std::uint16_t rangeTop = 7;

namespace {

const QString separator = QStringLiteral("\r\n") + QString(59, u'-');
const QString blankSeparator = QStringLiteral("\r\n ") + QString(59, u'-');

const QString edit2Hint =
    QStringLiteral("Define a set with set constructor, e.g. like [12..8,9,23]");
const QString groupBoxHint =
    QStringLiteral("Range of collected numbers is here stated automatically and does not depend on "
                   "this parameters stated in the left edit window");

void message(const QString& text) {
    Omniums::showMessage(text.toStdU16String());
}

QString capacityText(std::size_t bytes) {
    const std::size_t capacity = 8 * bytes;
    return QStringLiteral("The TarrSet type declared in unit Omniums allows to register ") +
           QString::number(capacity) +
           QStringLiteral(" sets members.\r\nA numbering of members starts from 0, so the largest "
                          "member will be ") +
           QString::number(capacity - 1) + u'.';
}

/// The cardinality phrase and the member list, computed in that order.
QString phraseAndMembers(const TarrSet& set) {
    const QString phrase = cardinalityWords(set);
    return phrase + membersText(set);
}

/// " 63 64 0 ...": one blank before each byte's value.
QString byteText(const TarrSet& set) {
    // The byte loop counts with 16 bits, so it cannot run past byte 65535.
    if (set.size() > 65536)
        throw Omniums::RangeError();
    QString text;
    for (const std::uint8_t byte : set)
        text += u' ' + QString::number(byte);
    return text;
}

/// The virtual key code of a key; 0 where the handlers have no use for it.
std::uint16_t virtualKey(int key) {
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return static_cast<std::uint16_t>(key); // same codes as ASCII
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<std::uint16_t>(112 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    default:
        return 0;
    }
}

/// The characters that a key press types, one 16-bit unit each; Enter types a carriage return.
QString typedCharacters(const QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return QStringLiteral("\r");
    return event->text();
}

/// A push button whose caption wraps onto several lines when the button is narrow.
class WrappingButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, text());
    }
};

/// The layout's boxes were measured for a narrower face than this machine may have: a caption
/// that does not fit its room is squeezed horizontally rather than cut.
void fitCaption(QWidget* control, const QString& caption, int room) {
    QFont font = control->font();
    for (int stretch = 100; stretch > 50; stretch -= 2) {
        font.setStretch(stretch);
        if (QFontMetrics(font).horizontalAdvance(caption) <= room)
            break;
    }
    if (font.stretch() != 100)
        control->setFont(font);
}

template <class Control>
Control* makeControl(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* control = new Control(parent);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(left, top, width, height);
    return control;
}

QLabel* makeLabel(QWidget* parent, const char* name, int left, int top, int width, int height,
                  const QString& caption) {
    auto* label = makeControl<QLabel>(parent, name, left, top, width, height);
    label->setText(caption);
    label->setTextFormat(Qt::PlainText);
    if (!caption.isEmpty()) {
        label->setAccessibleName(caption);
        fitCaption(label, caption, width);
    }
    return label;
}

QLineEdit* makeEdit(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* edit = makeControl<QLineEdit>(parent, name, left, top, width, height);
    edit->setMaxLength(INT_MAX); // the default would cut texts at 32767 characters
    return edit;
}

QPushButton* makeButton(QWidget* parent, const char* name, int left, int top, int width, int height,
                        const QString& caption) {
    auto* button = makeControl<QPushButton>(parent, name, left, top, width, height);
    button->setText(caption);
    button->setAccessibleName(caption);
    fitCaption(button, caption, width - 8);
    return button;
}

void setHint(QWidget* control, const QString& hint) {
    control->setToolTip(hint);
    if (control->accessibleName().isEmpty())
        control->setAccessibleName(hint);
}

} // namespace

// ---- The window -----------------------------------------------------------------------------

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setupWindow();
    setupLeftHalf();
    setupSandbox();
    bindEvents();
    FormCreate(this);
}

void TForm1::setupWindow() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Omnium - test"));
    QFont windowFont = font();
    windowFont.setPixelSize(11);
    // Latin text needs no shaping; without it long texts lay out in two thirds of the time.
    windowFont.setStyleStrategy(QFont::PreferNoShaping);
    setFont(windowFont);
    resize(1386, 770);
    move(482, 10);
}

void TForm1::setupLeftHalf() {
    Label1 = makeLabel(this, "Label1", 49, 11, 235, 33, QStringLiteral("Omniums checker"));
    QFont titleFont = Label1->font();
    titleFont.setPixelSize(29);
    Label1->setFont(titleFont);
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
    Edit1->setText(QStringLiteral("Write a number >=0"));
    Edit1->setCursorPosition(0); // show the prompt from its start
    setHint(Edit1, QStringLiteral("A number to add or to remove from a set"));

    Memo1 = makeControl<QPlainTextEdit>(this, "Memo1", 8, 296, 1337, 393);
    useReportLayout(Memo1);
    Memo1->setPlainText(QStringLiteral("Tests results"));
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setTabChangesFocus(true);
    Memo1->setAccessibleName(QStringLiteral("Tests results"));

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
    Edit6->setAccessibleName(Label12->text());
}

void TForm1::setupSandbox() {
    GroupBox1 = makeControl<QGroupBox>(this, "GroupBox1", 576, 16, 761, 257);
    GroupBox1->setTitle(QStringLiteral("Independent sandbox"));
    GroupBox1->setAccessibleName(GroupBox1->title());
    QWidget* box = GroupBox1;

    Label5 = makeLabel(box, "Label5", 149, 66, 101, 13, QStringLiteral("Given set constructor"));
    Label5->setLayoutDirection(Qt::RightToLeft);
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
    Edit2->setAccessibleName(edit2Hint);
    Button6 = makeButton(box, "Button6", 263, 37, 295, 21,
                         QStringLiteral("Reconstruct  set from a given constructor"));
    Edit3 = makeEdit(box, "Edit3", 263, 104, 295, 21);
    Edit3->setAccessibleName(Label7->text());
    Edit4 = makeEdit(box, "Edit4", 263, 137, 295, 21);
    Edit4->setAccessibleName(Label6->text());
    Edit5 = makeEdit(box, "Edit5", 263, 171, 295, 21);
    Edit5->setAccessibleName(Label8->text());
}

void TForm1::bindEvents() {
    // Tab order: the focus chain of the window, the group box's controls after the group box.
    QWidget* chain[] = {Edit1,   Memo1, Button2, Button3, Button4, Button1, Button5,
                        Button7, Edit6, Edit2,   Button6, Edit3,   Edit4,   Edit5};
    for (std::size_t i = 0; i + 1 < std::size(chain); ++i)
        setTabOrder(chain[i], chain[i + 1]);

    connect(Button1, &QPushButton::clicked, this,
            [this] { dispatch([this] { Button1Click(Button1); }); });
    connect(Button2, &QPushButton::clicked, this,
            [this] { dispatch([this] { Button2Click(Button2); }); });
    connect(Button3, &QPushButton::clicked, this,
            [this] { dispatch([this] { Button3Click(Button3); }); });
    connect(Button4, &QPushButton::clicked, this,
            [this] { dispatch([this] { Button4Click(Button4); }); });
    connect(Button5, &QPushButton::clicked, this,
            [this] { dispatch([this] { Button5Click(Button5); }); });
    connect(Button6, &QPushButton::clicked, this,
            [this] { dispatch([this] { Button6Click(Button6); }); });
    connect(Button7, &QPushButton::clicked, this,
            [this] { dispatch([this] { Button7Click(Button7); }); });

    // Focus arrivals and departures, key downs, typed characters and label clicks.
    for (QObject* control : {static_cast<QObject*>(Edit1), static_cast<QObject*>(Edit6),
                             static_cast<QObject*>(Button4), static_cast<QObject*>(Edit2),
                             static_cast<QObject*>(Edit5), static_cast<QObject*>(Label5),
                             static_cast<QObject*>(Label8), static_cast<QObject*>(Label13),
                             static_cast<QObject*>(Label14)})
        control->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &TForm1::onFocusChanged);
}

TForm1::~TForm1() {
    // Closing the window in QWidget's destructor moves the focus; by then this is no TForm1.
    disconnect(qApp, &QApplication::focusChanged, this, &TForm1::onFocusChanged);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        dispatch([&] {
            if (watched == Edit1) {
                std::uint16_t code = virtualKey(key->key());
                Edit1KeyDown(Edit1, code, key->modifiers());
            }
            for (const QChar typed : typedCharacters(key)) {
                char16_t character = typed.unicode();
                if (watched == Edit6)
                    Edit6KeyPress(Edit6, character);
                else if (watched == Button4)
                    Button4KeyPress(Button4, character);
                else if (watched == Edit2)
                    Edit2KeyPress(Edit2, character);
                else if (watched == Edit5)
                    Edit5KeyPress(Edit5, character);
            }
        });
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const auto* widget = static_cast<QWidget*>(watched);
        if (mouse->button() == Qt::LeftButton &&
            widget->rect().contains(mouse->position().toPoint())) {
            dispatch([&] {
                if (watched == Label5)
                    Label5Click(Label5);
                else if (watched == Label8)
                    Label8Click(Label8);
                else if (watched == Label13)
                    Label13Click(Label13);
                else if (watched == Label14)
                    Label14Click(Label14);
            });
        }
    }
    return QWidget::eventFilter(watched, event); // the key or click goes on to the control
}

void TForm1::onFocusChanged(QWidget* old, QWidget* now) {
    // Only a move between two controls of this window leaves one field and enters another;
    // focus taken by a message box or another window, and given back, is neither.
    if (!isAncestorOf(old) || !isAncestorOf(now))
        return;
    dispatch([&] {
        if (old == Edit6)
            Edit6Exit(Edit6);
        else if (old == Edit2)
            Edit2Exit(Edit2);
        else if (old == Edit5)
            Edit5Exit(Edit5);
        if (now == Edit1)
            Edit1Enter(Edit1);
    });
}

// ---- Start-up, working range, "HALT!" -------------------------------------------------------

void TForm1::FormCreate(QObject*) {
    currentSet.resize(rangeTop / 8u + 1u);
    Label4->setText(capacityText(currentSet.size()));
    Label4->adjustSize();
    Edit2->setToolTip(edit2Hint);
    Edit6->setText(QString::number(rangeTop));
    GroupBox1->setToolTip(groupBoxHint);
    Label109->setText(QString());
    Label110->setText(QString());
}

void TForm1::Edit6Exit(QObject*) {
    const QString typed = Edit6->text();
    const auto value = Omniums::tryStrToInt(typed.toStdU16String());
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
    if (product > INT32_MAX)
        throw Omniums::OverflowError();
    const std::int64_t top = product - 1;
    if (top > UINT16_MAX)
        throw Omniums::RangeError();
    rangeTop = static_cast<std::uint16_t>(top);
    Edit6->setText(QString::number(rangeTop));
    currentSet.resize((rangeTop + 1u) / 8u);
    Label4->setText(capacityText(currentSet.size()));
    Label4->adjustSize();
}

void TForm1::Edit6KeyPress(QObject*, char16_t& Key) {
    if (Key == u'\r')
        Edit6Exit(Edit6);
}

void TForm1::Button5Click(QObject*) {
    std::fflush(nullptr);
    std::_Exit(0);
}

std::uint16_t raiseActionCounter() {
    if (actionCounter == UINT16_MAX) {
        actionCounter = 0;
        throw Omniums::OverflowError();
    }
    return ++actionCounter;
}

void showMessageBox(const std::u16string& text) {
    QString shown = fromU16(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Deleted once the event loop has control again rather than at once, so that whoever
    // still holds the box or its button from its time on the screen (the focus it had) can
    // look at it until then.
    const std::unique_ptr<QMessageBox, void (*)(QMessageBox*)> box(
        new QMessageBox(QMessageBox::NoIcon, QCoreApplication::applicationName(), shown,
                        QMessageBox::Ok, Form1),
        [](QMessageBox* shownBox) { shownBox->deleteLater(); });
    box->setTextFormat(Qt::PlainText);
    WaitForUser waiting;
    box->exec();
}

// ---- Single-set actions ---------------------------------------------------------------------

int numberFromEdit(QLineEdit* edit, int substitute) {
    const auto number = Omniums::tryStrToInt(edit->text().toStdU16String());
    const std::int64_t largest = 8 * static_cast<std::int64_t>(currentSet.size()) - 1;
    if (number && *number >= 0 && *number <= largest)
        return *number;
    if (!number) {
        message(QStringLiteral("The text does not represent a number!;\r\nAs a substitut 0 will be "
                               "returned"));
        edit->setText(QString::number(substitute));
        return 0;
    }
    if (*number < 0) {
        message(QStringLiteral("The number must be >0!\r\n") + QString::number(substitute) +
                QStringLiteral(" will be returned instead"));
        edit->setText(QString::number(substitute));
        return 0;
    }
    message(
        QStringLiteral("The number should be > 0 and < ") + QString::number(largest) +
        QStringLiteral("!\r\n instead ") + QString::number(largest) +
        QStringLiteral(" will be returned.\r\nIncrease the size of the TarrSet type if it is nt "
                       "enough.\r\nRemember, that enlarging of the type by 1 byte enables "
                       "enlarging a set by  8 elements"));
    edit->setText(QString::number(largest));
    return static_cast<int>(largest);
}

QString cardinalityWords(const TarrSet& set) {
    const std::uint32_t count = Omniums::cardOmnium(set);
    if (count > UINT16_MAX) // the count is kept in 16 bits
        throw Omniums::RangeError();
    const char* words = count == 0 ? " elements" : count == 1 ? " element: " : " elements: ";
    return QString::number(count) + QLatin1String(words);
}

void TForm1::Edit1Enter(QObject*) {
    // A line edit selects its whole text whenever it gets the focus by the keyboard.
    Edit1->clear();
}

void TForm1::Edit1KeyDown(QObject*, std::uint16_t& Key, Qt::KeyboardModifiers) {
    if (Key != 13)
        return;
    Omniums::emptyOmnium(currentSet);
    const int number = numberFromEdit(Edit1, 0);
    Omniums::IncludeToOmnium(currentSet, static_cast<std::uint32_t>(number));
    appendReport(QStringLiteral("\r\nAction: \"Enter edit\"."));
    appendReport(QStringLiteral("Set contents - ") + phraseAndMembers(currentSet));
}

namespace {

/// "Set contains 2 elements: 1, 5\r\nSet constructor: [1,5]" after the given opening.
QString setReport(const QString& opening) {
    const QString described = phraseAndMembers(currentSet);
    return opening + described + QStringLiteral("\r\nSet constructor: ") +
           constructorText(currentSet);
}

} // namespace

void TForm1::Button2Click(QObject*) {
    const std::uint16_t action = raiseActionCounter();
    const int number = numberFromEdit(Edit1, 0);
    Omniums::IncludeToOmnium(currentSet, static_cast<std::uint32_t>(number));
    appendReport(QStringLiteral("\r\n") + QString::number(action) +
                 QStringLiteral(". Action: \"Include\""));
    appendReport(setReport(QStringLiteral("Set contains ")));
}

void TForm1::Button3Click(QObject*) {
    const std::uint16_t action = raiseActionCounter();
    const int number = numberFromEdit(Edit1, 0);
    Omniums::excludeFromOmnium(static_cast<std::uint32_t>(number), currentSet);
    appendReport(QStringLiteral("\r\n") + QString::number(action) +
                 QStringLiteral(". Action: \"Exclude\""));
    appendReport(setReport(QStringLiteral("The set contains ")));
}

void TForm1::Button4Click(QObject*) {
    const std::uint16_t action = raiseActionCounter();
    Omniums::emptyOmnium(currentSet);
    appendReport(setReport(QString::number(action) + QStringLiteral(". EmptySet; Set contains ")));
}

void TForm1::Button4KeyPress(QObject*, char16_t& Key) {
    message(QString(QChar(Key)) + QStringLiteral("  ") + QString::number(Key % 256));
}

// ---- Two-set experiments --------------------------------------------------------------------

void TForm1::Button1Click(QObject*) {
    const std::uint16_t action = raiseActionCounter();
    std::seed_seq seed{
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count())};
    std::mt19937 generator(seed);
    std::uniform_int_distribution<std::uint32_t> draw(0, rangeTop - 1u);

    const std::size_t length = rangeTop + 1u;
    TarrSet sum(length), random(length), full(length);
    Omniums::emptyOmnium(sum);
    Omniums::emptyOmnium(random);
    Omniums::emptyOmnium(full);

    for (std::uint32_t i = 0; i <= rangeTop; ++i)
        Omniums::IncludeToOmnium(random, draw(generator));
    Omniums::IncludeToOmnium(random, 13);
    for (int i = 0; i < 6; ++i)
        Omniums::IncludeToOmnium(random, draw(generator));
    Omniums::IncludeToOmnium(random, 14);

    // The member loop counts with 16 bits, so it cannot reach a largest member above 65535.
    const std::size_t largest = 8 * length - 1;
    if (largest > UINT16_MAX)
        throw Omniums::RangeError();
    for (std::uint32_t n = 0; n <= largest; ++n)
        Omniums::IncludeToOmnium(full, n);

    appendReport(separator);
    const QString randomText = constructorText(random);
    appendReport(QString::number(action) +
                 QStringLiteral(". Two random, partly overlaping sets of numbers were "
                                "generated.\r\n") +
                 randomText + QStringLiteral(" and ") + constructorText(full) + u'.');
    showDifference(full, random);
    showSum(random, full, sum);
    showProduct(random, full, sum);
    appendReport(separator);
}

void showDifference(const TarrSet& minuend, const TarrSet& subtrahend) {
    const std::uint16_t action = raiseActionCounter();
    appendReport(QStringLiteral("\r\n") + QString::number(action) +
                 QStringLiteral(". Action: \"Sets difference\""));
    appendReport(QStringLiteral("Minuend contains ") + phraseAndMembers(minuend));
    appendReport(QStringLiteral("Subtrahend contains ") + phraseAndMembers(subtrahend));
    TarrSet difference;
    Omniums::OmniumDifference(minuend, subtrahend, difference);
    appendReport(QStringLiteral("Difference contains ") + phraseAndMembers(difference));
}

void showSum(const TarrSet& first, const TarrSet& second, TarrSet& result) {
    const std::uint16_t action = raiseActionCounter();
    appendReport(QStringLiteral("\r\n") + QString::number(action) +
                 QStringLiteral(". Action: \"Summ of sets\""));
    appendReport(QStringLiteral("First element contains ") + phraseAndMembers(first));
    appendReport(QStringLiteral("Second element contains ") + phraseAndMembers(second));
    Omniums::OmniumSum(first, second, result);
    appendReport(QStringLiteral("Suma zawiera ") + phraseAndMembers(result));
}

void showProduct(const TarrSet& first, const TarrSet& second, TarrSet& result) {
    const std::uint16_t action = raiseActionCounter();
    appendReport(QStringLiteral("\r\n") + QString::number(action) +
                 QStringLiteral(". Action: \"Sets product\""));
    appendReport(QStringLiteral("First factor contains ") + phraseAndMembers(first));
    appendReport(QStringLiteral("Second factor contains ") + phraseAndMembers(second));
    Omniums::emptyOmnium(result);
    Omniums::OmniumInterSection(first, second, result);
    appendReport(QStringLiteral("Product contains ") + phraseAndMembers(result));
}

void TForm1::Button7Click(QObject*) {
    const std::uint16_t action = raiseActionCounter();
    TarrSet first(rangeTop + 2u), second(rangeTop + 1u);
    Omniums::emptyOmnium(first);
    Omniums::emptyOmnium(second);
    for (const std::uint32_t n : {0u, 1u, 2u, 3u, 4u, 5u, 14u})
        Omniums::IncludeToOmnium(first, n);
    for (const std::uint32_t n : {0u, 1u, 2u, 3u, 4u, 5u, 14u})
        Omniums::IncludeToOmnium(second, n);
    first[rangeTop + 1u] = 11; // three members beyond the common bytes

    appendReport(blankSeparator);
    const QString firstText = constructorText(first);
    const QString secondText = constructorText(second);
    appendReport(QString::number(action) +
                 QStringLiteral(". A two sets partialy overlaping were generated, i.e.\r\n") +
                 firstText + QStringLiteral(" and ") + secondText + u'.');
    appendReport(QStringLiteral("Set ") + firstText + QStringLiteral(" contains numbers: ") +
                 membersText(first));
    appendReport(QStringLiteral("Set ") + secondText + QStringLiteral(" contains numbers: ") +
                 membersText(second));
    appendReport(QStringLiteral("\r\nOmnium form of the 1-th set, i.e. ") + firstText +
                 QStringLiteral(", is:    (") + byteText(first) + u')');
    appendReport(QStringLiteral("Omnium form of the 2-nd set, i.e. ") + secondText +
                 QStringLiteral(", is:    (") + byteText(second) + u')');
    appendReport(QStringLiteral("\r\nComparation results:"));
    appendReport(Omniums::OmniumsEqual(first, second) ? QStringLiteral("1") : QStringLiteral("0"));
    appendReport(separator);
}
