/*
 * Draws and edits a one-line text of great length while laying out only a slice around the view.
 * QLineEdit still owns the text, cursor and selection, but its NoEcho mode keeps it from laying
 * out the whole text, so painting, hit testing, key moves, clipboard and undo are done here.
 * Painting and mouse positions go through visibleSlice, which also scrolls by updating firstShown.
 * Edits run inside history.record, or inside its undo and redo, because a text change outside them
 * clears the history. Large edits replace the whole text in one step instead of going through
 * QLineEdit's character records.
 */
#include "LongLineEdit.h"

#include "LongEditKeys.h"
#include "Omniums.h"
#include "OneLine.h"
#include "Words.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <algorithm>
#include <climits>
#include <optional>

namespace {

// The room QLineEdit keeps between its contents rectangle and the text.
constexpr int horizontalMargin = 2;

// Slices are cut at positions rounded this way, so that a surrogate pair is not split between two
// of them.
int characterStart(const QString& text, int position) {
    return static_cast<int>(characters::start(text, position));
}

} // namespace

LongLineEdit::LongLineEdit(QWidget* parent) : QLineEdit(parent) {
    setEchoMode(QLineEdit::NoEcho);
    setMaxLength(INT_MAX); // the default would cut texts at 32767 characters
    // The toolkit's own updates cover where it would have drawn; the text is drawn elsewhere.
    const auto repaint = [this] {
        restartBlink();
        update();
    };
    // Each of these signals also turns the cursor on again, so it stays visible while the user
    // types or moves.
    connect(this, &QLineEdit::cursorPositionChanged, this, repaint);
    connect(this, &QLineEdit::selectionChanged, this, repaint);
    connect(this, &QLineEdit::textChanged, this, repaint);
    // A text set by the program starts the undo history afresh.
    connect(this, &QLineEdit::textChanged, this, [this] {
        // The connection is direct, so this runs inside the edit that changed the text. record,
        // undo and redo have changing() set at that point and keep their entries.
        if (!history.changing())
            history.clear();
    });
}

LongLineEdit::~LongLineEdit() = default;

// The area for text in widget coordinates: the style's contents rectangle less the text margins
// and 2 pixels on either side, so contents 200 wide without text margins leave 196.
QRect LongLineEdit::textRect() {
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    r = r.marginsRemoved(textMargins());
    return r.adjusted(horizontalMargin, 0, -horizontalMargin, 0);
}

// Lays out up to length units from start. Both ends are held inside the text: a negative start
// counts as 0, a negative length as nothing, and start 5 with length 10 in a text of 8 gives units
// 5 to 8. slice.start is the offset that turns positions in the layout into positions in the text.
LongLineEdit::Slice LongLineEdit::layOut(int start, int length) const {
    const QString& all = text();
    start = characterStart(all, std::clamp(start, 0, static_cast<int>(all.size())));
    int end = std::min(static_cast<int>(all.size()), start + std::max(length, 0));
    end = characterStart(all, end);
    Slice slice;
    slice.start = start;
    slice.layout = layOutOneLine(all.mid(start, end - start), font());
    return slice;
}

// Finds the earliest start from which the text up to end still fits in width, by measuring
// backwards from end rather than from the start of the text.
int LongLineEdit::startEndingAt(int end, int width) const {
    // Characters are at least a pixel wide, but a few dozen usually fill the view: measure a
    // little more than the view each time until the text before end is wider than it.
    int count = width / 2 + 16;
    for (;;) {
        const Slice slice = layOut(end - count, end - std::max(0, end - count));
        const QTextLine line = slice.layout->lineAt(0);
        // The excess is what must go on the left. With width 100 and text 130 wide it is 30.
        // xToCursor picks the nearest boundary: one at 33 leaves 97 and fits, but one at 28 would
        // leave 102, so the start moves on by a character.
        const qreal excess = line.naturalTextWidth() - width;
        if (excess > 0) {
            int first = line.xToCursor(excess, QTextLine::CursorBetweenCharacters);
            if (line.cursorToX(first) < excess)
                first = static_cast<int>(characters::next(slice.layout->text(), first));
            return slice.start + first;
        }
        // Either the whole text before end fits, or the slice has more characters than the width
        // has pixels and still is not wider. The second test bounds the work for characters that
        // take no room.
        if (slice.start == 0 || count > width + 64)
            return slice.start;
        count *= 2;
    }
}

// Returns the slice to draw and scrolls first if needed, so that the cursor is in view. It changes
// firstShown, which is why painting and hit testing both call it instead of reading the member.
LongLineEdit::Slice LongLineEdit::visibleSlice() {
    const int width = std::max(1, textRect().width());
    const int length = static_cast<int>(text().size());
    const int cursor = cursorPosition();
    // The text may have become shorter since the last call.
    firstShown = std::min(firstShown, length);
    if (cursor < firstShown)
        firstShown = cursor;
    // The cursor stands after the last character, so its own width is kept free at the right edge.
    const int cursorWidth = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
    const int room = std::max(1, width - cursorWidth);
    // At a pixel or more per character this distance cannot fit, so a jump from 0 to position
    // 1,000,000 is settled without laying out the stretch between.
    if (cursor - firstShown > room) {
        firstShown = startEndingAt(cursor, room);
    } else {
        const Slice before = layOut(firstShown, cursor - firstShown);
        if (before.layout->lineAt(0).naturalTextWidth() > room)
            firstShown = startEndingAt(cursor, room);
    }
    // Starts with a guess and doubles it until the line fills the view or the text ends, so the
    // cost depends on the width and not on the text's length.
    int count = width / 2 + 16;
    for (;;) {
        Slice slice = layOut(firstShown, count);
        const int sliceEnd = slice.start + static_cast<int>(slice.layout->text().size());
        const qreal used = slice.layout->lineAt(0).naturalTextWidth();
        if (used >= width)
            return slice;
        // After a removal near the end or a widening of the field, there may be blank space on the
        // right while text is hidden on the left.
        if (sliceEnd >= length) {
            // The text ends inside the view: show as much of it as fits, up to its end.
            if (firstShown > 0) {
                const int start = startEndingAt(length, room);
                if (start < firstShown) {
                    // Each repeat strictly lowers firstShown, so the loop ends. The cursor stays
                    // in view, as everything from the new start to the end of the text fits.
                    firstShown = start;
                    continue;
                }
            }
            return slice;
        }
        count *= 2;
    }
}

// Goes through visibleSlice so that the answer takes account of a cursor move not painted yet.
int LongLineEdit::firstCharacterShown() {
    return visibleSlice().start;
}

// Replaces QLineEdit's painting altogether: the style's panel, then the slice with its selection,
// then the cursor.
void LongLineEdit::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);

    const QRect area = textRect();
    const Slice slice = visibleSlice();
    const QFontMetrics metrics(font());
    // Centres the line vertically: an area 20 high and a font 15 high put it (20 - 15 + 1) / 2 = 3
    // pixels down.
    const QPointF origin(area.x(), area.y() + (area.height() - metrics.height() + 1) / 2);
    // As QLineEdit: a glyph may stand out into the margins.
    painter.setClipRect(area.adjusted(-horizontalMargin, 0, horizontalMargin, 0));
    painter.setPen(palette().color(QPalette::Text));

    QList<QTextLayout::FormatRange> selections;
    if (hasSelectedText()) {
        const int sliceLength = static_cast<int>(slice.layout->text().size());
        // Cuts the selection to the slice and counts from its start. A selection from 100 to 5000
        // over a slice of 80 units starting at 300 becomes 0 to 80; one wholly outside gives from
        // >= to and is not drawn.
        const int from = std::max(selectionStart() - slice.start, 0);
        const int to = std::min(selectionEnd() - slice.start, sliceLength);
        if (from < to) {
            QTextLayout::FormatRange range;
            range.start = from;
            range.length = to - from;
            range.format.setBackground(palette().brush(QPalette::Highlight));
            range.format.setForeground(palette().brush(QPalette::HighlightedText));
            selections.append(range);
        }
    }
    slice.layout->draw(&painter, origin, selections);
    if (hasFocus() && cursorOn && !isReadOnly()) {
        const int at = cursorPosition() - slice.start;
        if (at >= 0 && at <= slice.layout->text().size())
            slice.layout->drawCursor(
                &painter, origin, at,
                style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this));
    }
}

// Gives the character boundary nearest to x, a widget coordinate. The slice can reach past the
// right edge, so a drag beyond it may give a position out of view, and the next visibleSlice
// scrolls there.
int LongLineEdit::positionAt(int x) {
    const Slice slice = visibleSlice();
    const QTextLine line = slice.layout->lineAt(0);
    return slice.start + line.xToCursor(x - textRect().x(), QTextLine::CursorBetweenCharacters);
}

// Moves the cursor and either drops the selection or stretches it from its fixed end.
void LongLineEdit::moveTo(int position, bool mark) {
    if (!mark) {
        setCursorPosition(position);
        return;
    }
    // The anchor is the end of the selection where the cursor is not. With 3 to 8 selected and the
    // cursor at 8 it is 3; moving to 1 calls setSelection(3, -2), which selects 1 to 3 and leaves
    // the cursor at 1.
    int anchor = cursorPosition();
    if (hasSelectedText())
        anchor = cursorPosition() == selectionStart() ? selectionEnd() : selectionStart();
    setSelection(anchor, position - anchor);
}

void LongLineEdit::undoEdit() {
    if (!isReadOnly())
        history.undo(*this, [this](int from, int to, const QString& with, int cursor) {
            // replaceRange leaves the cursor behind the new text, so the recorded position is set
            // after it.
            replaceRange(from, to, with);
            setCursorPosition(cursor);
        });
}

void LongLineEdit::redoEdit() {
    if (!isReadOnly())
        history.redo(*this, [this](int from, int to, const QString& with, int cursor) {
            replaceRange(from, to, with);
            setCursorPosition(cursor);
        });
}

namespace {

/// From this many characters removed or inserted on, an edit is made as one change.
constexpr int bulk = 1024;

} // namespace

// Replaces from..to by with and puts the cursor behind it. Removed and inserted units count
// together: 1000 replaced by 30 makes 1030 and takes the bulk path. Call it only while the history
// is changing the text, since otherwise textChanged clears the history.
void LongLineEdit::replaceRange(int from, int to, const QString& with) {
    if (to - from + with.size() < bulk) {
        setSelection(from, to - from);
        insert(with);
        return;
    }
    const QString& all = text();
    // The old text stays alive in all while the new one is built, so room for a second whole text
    // is asked for before anything changes.
    Omniums::ensureMemoryFor(static_cast<std::size_t>(all.size() - (to - from) + with.size()) *
                             sizeof(QChar));
    QString changed;
    changed.reserve(all.size() - (to - from) + with.size());
    changed.append(QStringView(all).left(from)).append(with).append(QStringView(all).mid(to));
    setText(changed); // also forgets QLineEdit's own undo records
    setCursorPosition(from + static_cast<int>(with.size()));
    // setText emits textChanged but not textEdited, which listeners expect from a user's edit.
    emit textEdited(text());
}

// Needs a selection: without one, del() would remove the character after the cursor.
void LongLineEdit::removeSelection() {
    if (selectionLength() < bulk)
        del();
    else
        replaceRange(selectionStart(), selectionEnd(), QString());
}

// Replaces the selection, or inserts at the cursor. An empty clipboard does nothing without a
// selection, but removes the selected text if there is some.
void LongLineEdit::pasteFrom(QClipboard::Mode mode) {
    const QString pasted = QGuiApplication::clipboard()->text(mode);
    if (pasted.isEmpty() && !hasSelectedText())
        return;
    if (hasSelectedText())
        replaceRange(selectionStart(), selectionEnd(), pasted);
    else
        replaceRange(cursorPosition(), cursorPosition(), pasted);
}

// Serves the keys that remove or overwrite a selection of 1024 units or more, and returns false
// for everything else so that the caller passes the key to QLineEdit. Control and Alt are excluded
// because such keys are commands, not typed text.
bool LongLineEdit::editLongSelection(QKeyEvent* event) {
    if (selectionLength() < bulk)
        return false;
    const QString typed = event->text();
    if (event->key() == Qt::Key_Backspace || event->matches(QKeySequence::Delete))
        history.record(*this, [this] { removeSelection(); });
    else if (!typed.isEmpty() && typed.front().isPrint() &&
             !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        history.record(*this, [&] { replaceRange(selectionStart(), selectionEnd(), typed); });
    else
        return false;
    return true;
}

void LongLineEdit::keyPressEvent(QKeyEvent* event) {
    const int start = selectionStart();
    const int length = selectionLength();
    serveKey(event);
    // As QLineEdit does in its normal echo mode, a selection made by keys is offered as the
    // primary one.
    if (selectionStart() != start || selectionLength() != length)
        offerSelection();
}

// The order matters: clipboard and undo keys first, then moves, which a read-only field allows
// too, and only after the read-only test the keys that change text.
void LongLineEdit::serveKey(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        cutSelection();
        event->accept();
        return;
    }
    // Must not reach QLineEdit, whose own undo would clear the whole text in this echo mode.
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        if (event->matches(QKeySequence::Undo))
            undoEdit();
        else
            redoEdit();
        event->accept();
        return;
    }

    std::optional<int> moveTarget;
    bool mark = false;
    std::optional<int> removeTarget;
    {
        // Released before any edit, which would otherwise copy the text.
        const QString all = text();
        // selectionStart() is -1 without a selection, so the cursor stands in for it and the range
        // passed on is empty.
        const int anchor = hasSelectedText() ? selectionStart() : cursorPosition();
        const KeyStep step =
            keyStep(event, all, cursorPosition(), anchor, anchor + selectionLength());
        moveTarget = step.moveTo;
        mark = step.mark;
        removeTarget = step.removeTo;
    }
    if (moveTarget) {
        moveTo(*moveTarget, mark);
        event->accept();
        return;
    }
    if (isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (removeTarget) {
        // The target goes along as the reach, so that the history keeps all the text removed.
        // Removing a word from 20 back to 12 records the text from 10 to 22, as far as the text
        // extends.
        history.record(
            *this,
            [&] {
                moveTo(*removeTarget, true);
                // The target can equal the cursor, as at the end of the text. Nothing is selected
                // then, and record sees no change and adds no entry.
                if (hasSelectedText())
                    removeSelection();
            },
            removeTarget);
        event->accept();
        return;
    }
    // Keys that type nothing (Shift, Ctrl, F1, ...) change no text.
    const bool mayEdit = !event->text().isEmpty() || event->matches(QKeySequence::Paste) ||
                         event->key() == Qt::Key_Backspace;
    if (event->matches(QKeySequence::Paste)) {
        history.record(*this, [this] { pasteFrom(QClipboard::Clipboard); });
        event->accept();
    } else if (mayEdit && editLongSelection(event)) {
        event->accept();
    } else if (mayEdit) {
        history.record(*this, [&] { QLineEdit::keyPressEvent(event); });
    } else {
        QLineEdit::keyPressEvent(event);
    }
}

void LongLineEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (isReadOnly()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // An event that only updates the composition leaves text() unchanged, so record adds nothing
    // for it.
    history.record(*this, [&] { QLineEdit::inputMethodEvent(event); });
}

// Takes the place of QLineEdit::copy, which copies only in the normal echo mode.
void LongLineEdit::copySelection() {
    if (!hasSelectedText())
        return;
    // The selection's copy and the clipboard's.
    const auto length = static_cast<std::size_t>(selectionLength());
    Omniums::ensureMemoryFor(2 * length * sizeof(QChar));
    QGuiApplication::clipboard()->setText(selectedText());
}

// Only platforms with a separate selection clipboard have somewhere to put this; elsewhere it does
// nothing.
void LongLineEdit::offerSelection() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection() || !hasSelectedText())
        return;
    Omniums::ensureMemoryFor(2 * static_cast<std::size_t>(selectionLength()) * sizeof(QChar));
    clipboard->setText(selectedText(), QClipboard::Selection);
}

void LongLineEdit::cutSelection() {
    if (isReadOnly() || !hasSelectedText())
        return;
    // Copies first, so an error while copying leaves the text in place.
    copySelection();
    history.record(*this, [this] { removeSelection(); });
}

// Builds a new menu each time, as the enabled states are taken from the field and clipboard at
// this moment.
QMenu* LongLineEdit::createContextMenu() {
    auto* menu = new QMenu(this);
    const bool editable = !isReadOnly();
    const auto add = [&](const QString& caption, QKeySequence::StandardKey key, const char* name,
                         bool enabled, auto slot) {
        QString shown = caption;
        // The shortcut is only shown, in the column after the tab; serveKey handles the keys.
        // UnknownKey gives an empty sequence, so Delete shows none.
        const QKeySequence shortcut(key);
        if (!shortcut.isEmpty())
            shown += u'\t' + shortcut.toString(QKeySequence::NativeText);
        QAction* action = menu->addAction(shown);
        action->setObjectName(QLatin1String(name));
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, slot);
    };
    add(tr("&Undo"), QKeySequence::Undo, "edit-undo", editable && history.canUndo(),
        [this] { undoEdit(); });
    add(tr("&Redo"), QKeySequence::Redo, "edit-redo", editable && history.canRedo(),
        [this] { redoEdit(); });
    menu->addSeparator();
    add(tr("Cu&t"), QKeySequence::Cut, "edit-cut", editable && hasSelectedText(),
        [this] { cutSelection(); });
    add(tr("&Copy"), QKeySequence::Copy, "edit-copy", hasSelectedText(),
        [this] { copySelection(); });
    add(tr("&Paste"), QKeySequence::Paste, "edit-paste",
        editable && !QGuiApplication::clipboard()->text().isEmpty(),
        [this] { history.record(*this, [this] { pasteFrom(QClipboard::Clipboard); }); });
    add(tr("Delete"), QKeySequence::UnknownKey, "edit-delete", editable && hasSelectedText(),
        [this] { history.record(*this, [this] { removeSelection(); }); });
    menu->addSeparator();
    add(tr("Select All"), QKeySequence::SelectAll, "select-all",
        !text().isEmpty() && selectionLength() < text().size(), [this] { selectAll(); });
    return menu;
}

void LongLineEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createContextMenu();
    // popup returns at once, so the menu has to outlive this call and deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void LongLineEdit::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton) {
        const int position = positionAt(static_cast<int>(event->position().x()));
        // Shift with the left button extends the selection. The middle button only places the
        // cursor, dropping any selection, so that the paste on release goes there.
        const bool mark =
            event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier) != 0;
        moveTo(position, mark);
        selecting = event->button() == Qt::LeftButton;
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void LongLineEdit::mouseMoveEvent(QMouseEvent* event) {
    // Only a drag that began with a left press in this field selects.
    if (selecting && (event->buttons() & Qt::LeftButton)) {
        moveTo(positionAt(static_cast<int>(event->position().x())), true);
        event->accept();
        return;
    }
    QLineEdit::mouseMoveEvent(event);
}

void LongLineEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        selecting = false;
        offerSelection();
        event->accept();
        return;
    }
    // The middle button pastes the selection clipboard.
    if (event->button() == Qt::MiddleButton && !isReadOnly() &&
        QGuiApplication::clipboard()->supportsSelection()) {
        history.record(*this, [this] { pasteFrom(QClipboard::Selection); });
        event->accept();
    } else {
        QLineEdit::mouseReleaseEvent(event);
    }
}

// The search for the word's start begins one past position, because from the first letter itself
// it would find the word before. In "foo bar baz", position 4 searches back from 5 and finds 4;
// the end then drops the blank after "bar", and 4 to 7 is selected.
void LongLineEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QLineEdit::mouseDoubleClickEvent(event);
        return;
    }
    const QString& all = text();
    const int position = positionAt(static_cast<int>(event->position().x()));
    // The toolkit's choice: the word that the character at position is part of (on a blank, or
    // at the end of the text, the word before it), without the blanks after it.
    const int start = static_cast<int>(
        words::previous(all, std::min(position + 1, static_cast<int>(all.size()))));
    auto end = static_cast<int>(words::next(all, start));
    while (end > position && all[end - 1].isSpace())
        --end;
    setSelection(start, end - start);
    event->accept();
}

void LongLineEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    restartBlink();
}

// Losing the focus also ends a drag, whose release may go elsewhere.
void LongLineEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    blink.stop();
    selecting = false;
    update();
}

// Shows the cursor at once and starts a new period. The flash time covers one on and one off
// phase, so 1000 ms toggles every 500; with 0 or less the cursor stays on without blinking.
void LongLineEdit::restartBlink() {
    cursorOn = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash > 0)
        blink.start(flash / 2, this);
    else
        blink.stop();
}

void LongLineEdit::timerEvent(QTimerEvent* event) {
    // Other timers belong to QLineEdit and must be passed on to it.
    if (event->timerId() == blink.timerId()) {
        cursorOn = !cursorOn;
        update();
        return;
    }
    QLineEdit::timerEvent(event);
}
