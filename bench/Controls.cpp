/*
 * Builds the window's controls with their captions and accessible names, keeps message boxes
 * within the screen, and turns Qt's key events into key codes and characters. A message box is
 * fitted in two stages. Before it shows, setVisible has a text that the label cannot show well
 * moved into a ReportMemo. Once it has its size, showEvent calls fitScreen, which moves a box that
 * fits and otherwise puts the label into a scroll area and cuts the box down.
 */
#include "Controls.h"

#include "LongLineEdit.h"
#include "Omniums.h"
#include "ReportArea.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextLayout>
#include <algorithm>
#include <new>

// Narrows the font in steps of 2 percent, from 100 down to 52, and stops at the first width that
// fits. A caption too long even at 52 keeps that stretch and still exceeds the room.
void fitCaption(QWidget* control, const QString& caption, int room) {
    QFont font = control->font();
    for (int stretch = 100; stretch > 50; stretch -= 2) {
        font.setStretch(stretch);
        if (QFontMetrics(font).horizontalAdvance(caption) <= room)
            break;
    }
    // A caption that fits at once sets no font, so the control goes on following the font it
    // inherits.
    if (font.stretch() != 100)
        control->setFont(font);
}

QLabel* makeLabel(QWidget* parent, const char* name, int left, int top, int width, int height,
                  const QString& caption) {
    auto* label = makeControl<QLabel>(parent, name, left, top, width, height);
    label->setText(caption);
    // Without this the label would guess the format and could take a caption that looks like
    // markup for rich text.
    label->setTextFormat(Qt::PlainText);
    // A label made empty gets no fixed accessible name, so LabelAccessible reports whatever text
    // it holds later.
    if (!caption.isEmpty()) {
        label->setAccessibleName(caption);
        fitCaption(label, caption, width);
    }
    return label;
}

QLineEdit* makeEdit(QWidget* parent, const char* name, int left, int top, int width, int height) {
    // A field shows a text of any length, and lays out only the part of it in view.
    return makeControl<LongLineEdit>(parent, name, left, top, width, height);
}

QPushButton* makeButton(QWidget* parent, const char* name, int left, int top, int width, int height,
                        const QString& caption) {
    auto* button = makeControl<QPushButton>(parent, name, left, top, width, height);
    button->setText(caption);
    button->setAccessibleName(caption);
    fitCaption(button, caption, width - 8);
    return button;
}

void writeField(QLineEdit* field, const QString& text) {
    field->setText(text);
    // QLineEdit leaves the cursor at the end after setText, which would scroll a long text to its
    // last part.
    field->setCursorPosition(0);
}

void nameByLabel(QWidget* field, QLabel* label) {
    // The buddy lets LabelAccessible report which field the label describes. The name is taken
    // from the label as it is now, so the caption must be set before this call and later changes
    // to it do not follow.
    label->setBuddy(field);
    field->setAccessibleName(label->text());
}

void setHint(QWidget* control, const QString& hint) {
    control->setToolTip(hint);
    // A name from a caption or a label wins over the hint in either order, since makeButton and
    // nameByLabel set theirs without asking.
    if (control->accessibleName().isEmpty())
        control->setAccessibleName(hint);
}

void WrappingButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Clears only the option's copy, so that the style draws the button without its text; the
    // button's own text is then drawn wrapped on top.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, text());
}

// Moves a frame back into the area by its top-left corner. In an area from 0 to 1000, a frame 300
// wide wanted at 900 goes to 700. The maximum is taken last, so a frame 1200 wide starts at 0 and
// sticks out at the far end, not at the near one.
QPoint insideArea(QPoint wanted, QSize frame, const QRect& available) {
    const int left = std::min(wanted.x(), available.x() + available.width() - frame.width());
    const int top = std::min(wanted.y(), available.y() + available.height() - frame.height());
    return {std::max(left, available.x()), std::max(top, available.y())};
}

namespace {

/// Whether the toolkit's label shows text readably: wrapped at its blanks within the width
/// that the toolkit's box keeps to while it can (half the screen, 500 pixels at most), and not
/// taller than half the screen. A longer word the label would cut, and a taller text would make
/// the box scroll, which the toolkit's box does not do.
bool labelShows(const QString& text, const QFont& font, QSize screen) {
    const qreal width = std::min(screen.width() / 2, 500);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    bool fits = true;
    for (QTextLine line = layout.createLine(); line.isValid() && fits; line = layout.createLine()) {
        line.setLineWidth(width);
        height += line.height();
        // WordWrap never breaks inside a word, so a word that is too long shows up as a natural
        // width above the line's. The first failure ends the loop.
        fits = line.naturalTextWidth() <= width && height <= screen.height() / 2;
    }
    layout.endLayout();
    return fits;
}

} // namespace

// The length is tested first, so that labelShows never has to lay out a text longer than
// longestLabelText.
void ScreenBoundMessageBox::setVisible(bool visible) {
    // Before the layout is activated, which asks the label for its size.
    if (visible && (text().size() > longestLabelText ||
                    !labelShows(text(), font(), screen()->availableGeometry().size())))
        showTextInView();
    QMessageBox::setVisible(visible);
}

void ScreenBoundMessageBox::showEvent(QShowEvent* event) {
    QMessageBox::showEvent(event); // gives the box the size of its whole text
    fitScreen();
}

void ScreenBoundMessageBox::showTextInView() {
    auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(layout());
    // A box shown again already has its memo and keeps it. A box whose label or grid is not found
    // stays as the toolkit made it.
    if (!label || !grid || findChild<ReportMemo*>())
        return;
    try {
        Omniums::ensureMemoryFor(static_cast<std::size_t>(label->text().size()) * sizeof(QChar));
    } catch (const std::bad_alloc&) {
        // A box may not throw: the application shows its errors in boxes.
        label->setText(QStringLiteral("Out of memory"));
        return;
    }
    int row = 0, column = 0, rows = 0, columns = 0;
    // Read while the label is still in the grid, so that the memo can take over its cell and span.
    grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
    grid->removeWidget(label);
    label->hide(); // keeps the text for text(), never laid out
    auto* view = new ReportMemo(this);
    view->setObjectName(QStringLiteral("messageText"));
    view->setReadOnly(true);
    view->setPlainText(label->text());
    view->setMinimumSize(QSize(640, 400).boundedTo(screen()->availableGeometry().size() / 2));
    grid->addWidget(view, row, column, rows, columns);
}

void ScreenBoundMessageBox::fitScreen() {
    // Room for the box's frame as the window manager draws it around the main window.
    const QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
    const QSize decoration = main ? main->frameGeometry().size() - main->size() : QSize();
    const QRect available = screen()->availableGeometry();
    const QSize room = available.size() - decoration;
    // Compared without the frame, as room already has the decoration taken off. pos() is the
    // corner of the frame, so the test below adds the decoration to the size.
    if (width() <= room.width() && height() <= room.height()) {
        // The box was placed before it took its final size.
        if (!available.contains(QRect(pos(), size() + decoration)))
            move(insideArea(pos(), size() + decoration, available));
        return;
    }

    auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(layout());
    if (label && grid && !findChild<QScrollArea*>()) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
        grid->removeWidget(label);
        auto* scroller = new QScrollArea(this);
        scroller->setObjectName(QStringLiteral("messageScroller"));
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroller->setWidgetResizable(true);
        // The label becomes a child of the scroll area. findChild searches the whole tree, so a
        // later call still finds the label, and finds the scroll area too and does not wrap it
        // twice.
        scroller->setWidget(label);
        grid->addWidget(scroller, row, column, rows, columns);
    }
    // Cuts only the side that is too long: 600 by 1500 in a room of 1200 by 900 becomes 600 by
    // 900.
    setFixedSize(size().boundedTo(room));
    // Worked out after the cut, because rect() must have the final size for the box to be centred
    // on the main window.
    const QPoint centred = main ? main->geometry().center() - rect().center() : pos();
    move(insideArea(centred, size() + decoration, available));
}

// Gives the Windows virtual-key code of a Qt key, or 0 for a key not handled here. Qt reports a
// letter key as Key_A to Key_Z whatever the Shift state, so "a" and "A" both give 65.
std::uint16_t virtualKey(int key) {
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return static_cast<std::uint16_t>(key); // same codes as ASCII
    // Function keys are consecutive in both numberings: F5 gives 112 + 4 = 116.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<std::uint16_t>(112 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as a key of its own, though it is the same key on the keyboard.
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

QString typedCharacters(const QKeyEvent* event) {
    // Both Enter keys give a single carriage return, whatever text the event carries.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return QStringLiteral("\r");
    // Empty for a key that types nothing, such as Shift, and possibly longer than one character,
    // so a caller cannot count on exactly one.
    return event->text();
}
