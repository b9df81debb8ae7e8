// The library's texts as Qt strings, for the window's fields, messages and report.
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
