// Sets written out by their members.
#pragma once

#include "Omniums.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace Omniums::test {

/// A set of length bytes holding the given members; a member beyond the length throws.
TarrSet setOf(std::size_t length, std::initializer_list<std::uint32_t> members);
TarrSet setOf(std::size_t length, const std::vector<std::uint32_t>& members);

} // namespace Omniums::test
