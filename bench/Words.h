// Characters and words as the toolkit's own fields and text views step over them, for the widgets
// that serve long texts themselves. A surrogate pair is one character. A word is a run of blanks,
// a run of ASCII punctuation (the underscore aside), or a run of everything else.
#pragma once

#include <QChar>
#include <QStringView>

namespace characters {

/// The position after the character at position.
inline qsizetype next(QStringView text, qsizetype position) {
    if (position >= text.size())
        return text.size();
    if (text[position].isHighSurrogate() && position + 1 < text.size() &&
        text[position + 1].isLowSurrogate())
        return position + 2;
    return position + 1;
}

/// The position before the character that ends at position.
inline qsizetype previous(QStringView text, qsizetype position) {
    if (position <= 0)
        return 0;
    if (position >= 2 && text[position - 1].isLowSurrogate() &&
        text[position - 2].isHighSurrogate())
        return position - 2;
    return position - 1;
}

/// position moved off the middle of a surrogate pair, to its start.
inline qsizetype start(QStringView text, qsizetype position) {
    if (position > 0 && position < text.size() && text[position].isLowSurrogate() &&
        text[position - 1].isHighSurrogate())
        return position - 1;
    return position;
}

} // namespace characters

namespace words {

enum class Kind { Blank, Separator, Word };

inline Kind kindOf(QChar c) {
    if (c.isSpace())
        return Kind::Blank;
    const char16_t u = c.unicode();
    if (u > u' ' && u < 0x7F && !c.isLetterOrNumber() && u != u'_')
        return Kind::Separator;
    return Kind::Word;
}

/// The end of the run that position stands in; position itself where it stands on a blank.
inline qsizetype runEnd(QStringView text, qsizetype position) {
    if (position >= text.size())
        return text.size();
    const Kind kind = kindOf(text[position]);
    if (kind != Kind::Blank)
        while (position < text.size() && kindOf(text[position]) == kind)
            ++position;
    return position;
}

/// The start of the next word: past the run that position stands in, then past blanks.
inline qsizetype next(QStringView text, qsizetype position) {
    position = runEnd(text, position);
    while (position < text.size() && kindOf(text[position]) == Kind::Blank)
        ++position;
    return position;
}

/// The start of the word before position: back over blanks, then over one run.
inline qsizetype previous(QStringView text, qsizetype position) {
    while (position > 0 && kindOf(text[position - 1]) == Kind::Blank)
        --position;
    if (position == 0)
        return 0;
    const Kind kind = kindOf(text[position - 1]);
    while (position > 0 && kindOf(text[position - 1]) == kind)
        --position;
    return position;
}

} // namespace words
