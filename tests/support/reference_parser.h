// A slow, literal model of the set-constructor parser, for comparison with the library.
#pragma once

#include "Omniums.h"

#include <string>

namespace Omniums::reference {

/// Behaves as Omniums::OmniumConstructor: the same text, set, messages and errors. Built step
/// by step from member operations, with character-by-character deletion, scratch sets per range
/// and a member-by-member union.
void OmniumConstructor(std::u16string& text, TarrSet& result);

} // namespace Omniums::reference
