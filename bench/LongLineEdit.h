// A single-line field for texts of any length: it lays out and paints only the part of its text
// that is in view.
#pragma once

#include "LongEditHistory.h"

#include <QBasicTimer>
#include <QClipboard>
#include <QLineEdit>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QTextLayout;

/// A QLineEdit whose text may run to hundreds of millions of characters. QLineEdit shapes its
/// whole text on every change and paint (seconds and gigabytes for long texts, a crash beyond
/// some 70 million characters); this field keeps the text in QLineEdit but has it shown by no
/// one (echo mode NoEcho), and paints, measures and hit-tests only the slice around what is in
/// view. The cursor keys, Home, End, selecting by mouse and Shift+keys, copying, cutting, undo
/// (QLineEdit's own would clear the whole text in that echo mode) and the context menu are
/// served here on the text itself; typing and pasting stay QLineEdit's.
class LongLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit LongLineEdit(QWidget* parent = nullptr);
    ~LongLineEdit() override;

    /// The right button's menu: undo, redo, cut, copy, paste, delete, select all.
    QMenu* createContextMenu();

    /// Puts the whole selection on the clipboard. Throws std::bad_alloc, before copying,
    /// where the copies cannot fit.
    void copySelection();
    /// Copies the selection and removes it from the text.
    void cutSelection();
    /// Takes back the last edit by the user, or makes it again.
    void undoEdit();
    void redoEdit();

    /// Index of the first character in view.
    int firstCharacterShown();
    /// The rectangle that the text is drawn in; the first character in view starts at its left.
    QRect textRect();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    struct Slice {
        int start = 0;                       ///< index of the slice's first character in text()
        std::unique_ptr<QTextLayout> layout; ///< one unwrapped line
    };

    /// Lays out length characters from start, moved off the middle of a surrogate pair.
    Slice layOut(int start, int length) const;
    /// Scrolls so that the cursor is in view, and returns the slice that fills the view.
    Slice visibleSlice();
    /// The first character from which the text up to end fits into width.
    int startEndingAt(int end, int width) const;
    /// The text position under the x coordinate of the widget.
    int positionAt(int x);

    void moveTo(int position, bool mark);
    /// Replaces the characters from `from` to `to` by `with` and puts the cursor after it. For
    /// long texts this is done as one change of the whole text: QLineEdit would keep an undo
    /// record of each character removed or inserted (some 24 bytes and a step of work each).
    void replaceRange(int from, int to, const QString& with);
    /// Removes the selection, the field's own way where it is long.
    void removeSelection();
    /// Pastes from the clipboard in mode over the selection, the field's own way where the
    /// selection or the pasted text is long.
    void pasteFrom(QClipboard::Mode mode);
    /// Serves a key that edits the text while a long selection stands; false where the key is
    /// QLineEdit's to serve.
    bool editLongSelection(QKeyEvent* event);
    void restartBlink();
    /// Serves a key; keyPressEvent then offers a selection that it changed.
    void serveKey(QKeyEvent* event);
    /// Puts the selection on the primary selection, where the system has one.
    void offerSelection();

    EditHistory history;

    int firstShown = 0;
    bool cursorOn = true;
    bool selecting = false;
    QBasicTimer blink;
};
