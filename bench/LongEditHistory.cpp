/*
 * Steps back and forth through the recorded edits, handing the inverse or the repeat of each to
 * the caller's replace function.
 */
#include "LongEditHistory.h"

void EditHistory::undo(const QLineEdit& field, const Replace& replace) {
    if (!canUndo())
        return;
    // Asked before done moves, so an error here leaves the history unchanged.
    Omniums::ensureMemoryFor(static_cast<std::size_t>(field.text().size()) * sizeof(QChar));
    const Edit& edit = edits[--done];
    // Keeps the field's textChanged handler from clearing edits while edit still refers into it.
    changingText = true;
    replace(edit.position, edit.position + static_cast<int>(edit.inserted.size()), edit.removed,
            edit.cursorBefore);
    changingText = false;
}

void EditHistory::redo(const QLineEdit& field, const Replace& replace) {
    if (!canRedo())
        return;
    Omniums::ensureMemoryFor(static_cast<std::size_t>(field.text().size()) * sizeof(QChar));
    const Edit& edit = edits[done++];
    changingText = true;
    replace(edit.position, edit.position + static_cast<int>(edit.removed.size()), edit.inserted,
            edit.cursorAfter);
    changingText = false;
}

void EditHistory::clear() {
    edits.clear();
    done = 0;
}
