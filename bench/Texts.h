// The library's texts as Qt strings, and the cardinality phrase, for the window's fields,
// messages and report.
#pragma once

#include "Omniums.h"

#include <QString>
#include <string>

/// text unit for unit (QString::fromStdU16String would drop a leading U+FEFF and byte-swap the
/// rest after a leading U+FFFE, and a message may begin with the character the user typed). The
/// copy's memory is weighed first: throws std::bad_alloc where it cannot be backed.
QString fromU16(const std::u16string& text);

/// text as the library's text, its memory weighed first: throws std::bad_alloc where it cannot
/// be backed.
std::u16string toU16(const QString& text);

/// OmniumMembersText of set.
QString membersText(const Omniums::TarrSet& set);

/// OmniumToConstructor of set.
QString constructorText(const Omniums::TarrSet& set);

/// "0 elements", "1 element: " or "n elements: " for the number of members of set. Throws
/// Omniums::RangeError for more than 65535 members: the count is kept in 16 bits.
QString cardinalityWords(const Omniums::TarrSet& set);

/// The cardinality phrase and the member list, computed in that order.
QString phraseAndMembers(const Omniums::TarrSet& set);
