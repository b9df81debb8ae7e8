/*
 * Translates a key event into a target position in the text without touching the field. The
 * standard key bindings are tried in turn; the first match sets either a move target, with or
 * without marking, or a removal target, and the caller carries it out. Positions are computed from
 * the text, cursor and selection passed in, so nothing here depends on a layout.
 */
#include "LongEditKeys.h"

#include "Words.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <algorithm>
#include <initializer_list>

namespace {

// A platform may bind start or end of line, block and document to different keys; in a one-line
// field they all mean the same place.
bool matchesAny(const QKeyEvent* event, std::initializer_list<QKeySequence::StandardKey> keys) {
    return std::any_of(keys.begin(), keys.end(), [event](auto key) { return event->matches(key); });
}

} // namespace

KeyStep keyStep(const QKeyEvent* event, QStringView text, int cursor, int selectionStart,
                int selectionEnd) {
    const bool selected = selectionStart < selectionEnd;
    const int length = static_cast<int>(text.size());
    // The searches are lambdas so that only the one the matching key needs runs over the text.
    const auto nextCharacter = [&] { return static_cast<int>(characters::next(text, cursor)); };
    const auto previousCharacter = [&] {
        return static_cast<int>(characters::previous(text, cursor));
    };
    const auto nextWord = [&] { return static_cast<int>(words::next(text, cursor)); };
    const auto previousWord = [&] { return static_cast<int>(words::previous(text, cursor)); };
    KeyStep step;
    const auto move = [&](int target, bool mark) {
        step.moveTo = target;
        step.mark = mark;
    };
    // Without marking, a selection collapses to its edge instead of moving by a character: with 2
    // to 6 selected, the next-character key goes to 6 and the previous-character key to 2,
    // whichever end the cursor is at.
    if (event->matches(QKeySequence::MoveToNextChar))
        move(selected ? selectionEnd : nextCharacter(), false);
    else if (event->matches(QKeySequence::MoveToPreviousChar))
        move(selected ? selectionStart : previousCharacter(), false);
    else if (event->matches(QKeySequence::SelectNextChar))
        move(nextCharacter(), true);
    else if (event->matches(QKeySequence::SelectPreviousChar))
        move(previousCharacter(), true);
    else if (event->matches(QKeySequence::MoveToNextWord))
        move(nextWord(), false);
    else if (event->matches(QKeySequence::MoveToPreviousWord))
        move(previousWord(), false);
    else if (event->matches(QKeySequence::SelectNextWord))
        move(nextWord(), true);
    else if (event->matches(QKeySequence::SelectPreviousWord))
        move(previousWord(), true);
    else if (matchesAny(event, {QKeySequence::MoveToStartOfLine, QKeySequence::MoveToStartOfBlock,
                                QKeySequence::MoveToStartOfDocument}))
        move(0, false);
    else if (matchesAny(event, {QKeySequence::MoveToEndOfLine, QKeySequence::MoveToEndOfBlock,
                                QKeySequence::MoveToEndOfDocument}))
        move(length, false);
    else if (matchesAny(event, {QKeySequence::SelectStartOfLine, QKeySequence::SelectStartOfBlock,
                                QKeySequence::SelectStartOfDocument}))
        move(0, true);
    else if (matchesAny(event, {QKeySequence::SelectEndOfLine, QKeySequence::SelectEndOfBlock,
                                QKeySequence::SelectEndOfDocument}))
        move(length, true);
    // Delete takes the selection where there is one; the others extend it, as the toolkit's own
    // field does.
    else if (event->matches(QKeySequence::Delete))
        step.removeTo = selected ? cursor : nextCharacter();
    else if (event->matches(QKeySequence::DeleteEndOfWord))
        step.removeTo = nextWord();
    else if (event->matches(QKeySequence::DeleteStartOfWord))
        step.removeTo = previousWord();
    else if (event->matches(QKeySequence::DeleteEndOfLine))
        step.removeTo = length;
    // Both targets are still empty if nothing matched, as for typed characters, which tells the
    // caller to treat the key as something else.
    return step;
}
