// The long field's own undo history: QLineEdit's would clear the whole text in the field's echo
// mode, and keeps a record of each character.
#pragma once

#include "Omniums.h"

#include <QLineEdit>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

/// The edits by the user of a field, each as the text around it before and after, and how many
/// of them are in effect.
class EditHistory {
public:
    /// Replaces the text from `from` to `to` by `with`, then puts the cursor at cursor.
    using Replace = std::function<void(int from, int to, const QString& with, int cursor)>;

    /// Runs change, an edit of field's text around its cursor or selection, and keeps what it
    /// changed. reach: a position further off that the edit may change text up to (a word
    /// removed). The text is not held meanwhile, so that the edit copies none of it.
    template <class Change>
    void record(const QLineEdit& field, Change change, std::optional<int> reach = std::nullopt);

    /// Takes back the last edit in effect through replace, or makes the next one again.
    void undo(const QLineEdit& field, const Replace& replace);
    void redo(const QLineEdit& field, const Replace& replace);
    /// Forgets every edit (the text was set by the program).
    void clear();

    bool canUndo() const { return done > 0; }
    bool canRedo() const { return done < edits.size(); }
    /// An edit of the user's, an undo or a redo is changing the text.
    bool changing() const { return changingText; }

private:
    struct Edit {
        int position;     ///< where removed stood and inserted stands
        QString removed;  ///< the text before the edit
        QString inserted; ///< the text after it
        int cursorBefore;
        int cursorAfter;
    };

    std::vector<Edit> edits;
    std::size_t done = 0; ///< edits in effect
    bool changingText = false;
};

template <class Change>
void EditHistory::record(const QLineEdit& field, Change change, std::optional<int> reach) {
    const int length = static_cast<int>(field.text().size());
    const int cursor = field.cursorPosition();
    const bool selected = field.hasSelectedText();
    int first = selected ? std::min(field.selectionStart(), cursor) : cursor;
    int last = selected ? std::max(field.selectionEnd(), cursor) : cursor;
    if (reach) {
        first = std::min(first, *reach);
        last = std::max(last, *reach);
    }
    // A key edits at most the selection, what it reaches, and a character on either side of
    // the cursor; a surrogate pair is two units.
    const int from = std::max(0, first - 2);
    const int to = std::min(length, last + 2);
    // The edit may copy the text once (QLineEdit's undo step keeps a removed selection).
    Omniums::ensureMemoryFor(2 * static_cast<std::size_t>(length) * sizeof(QChar));
    const QString removed = field.text().mid(from, to - from);
    changingText = true;
    change();
    changingText = false;
    const int newTo = to + static_cast<int>(field.text().size()) - length;
    if (newTo < from) {
        // Not an edit around the cursor: nothing to take back safely.
        clear();
        return;
    }
    QString inserted = field.text().mid(from, newTo - from);
    if (inserted == removed)
        return;
    edits.resize(done);
    edits.push_back({from, removed, std::move(inserted), cursor, field.cursorPosition()});
    done = edits.size();
}
