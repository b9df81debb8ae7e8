// Words as the toolkit's own fields and text views step over them, for the widgets that serve
// long texts themselves: runs of blanks, runs of ASCII punctuation (the underscore aside), and
// runs of everything else (a surrogate pair included).
#pragma once

#include <QChar>
#include <QStringView>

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
