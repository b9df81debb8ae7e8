// Texts and sets as plain ASCII, for failure messages and findings.
#pragma once

#include "Omniums.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace Omniums::test {

inline constexpr std::size_t noLimit = std::numeric_limits<std::size_t>::max();

/// The text with printable ASCII as it is and every other unit as \uXXXX, so that texts that
/// differ print differently; beyond limit units it ends with "... (N units)".
std::string printable(std::u16string_view text, std::size_t limit = 400);

/// "[length] 0f a5 ...": the length and the bytes in hexadecimal, at most limit of them.
std::string bytes(const TarrSet& set, std::size_t limit = noLimit);

/// n in decimal, as the texts write it.
inline std::u16string decimal(std::uint64_t n) {
    std::u16string text;
    for (const char c : std::to_string(n))
        text += static_cast<char16_t>(c);
    return text;
}

} // namespace Omniums::test
