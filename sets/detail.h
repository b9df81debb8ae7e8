// Internals shared by the library's sources; not part of the public header.
#pragma once

#include "Omniums.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Omniums::detail {

/// The largest length whose capacity 8*L still fits a signed 32-bit number.
inline constexpr std::size_t maxCapacityBytes = 268435455;

inline std::uint64_t loadWord(const std::uint8_t* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

inline void storeWord(std::uint8_t* bytes, std::uint64_t word) {
    std::memcpy(bytes, &word, sizeof word);
}

/// Members among the first count bytes.
inline std::uint64_t popcountBytes(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t total = 0;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8)
        total += static_cast<std::uint64_t>(std::popcount(loadWord(bytes + i)));
    for (; i < count; ++i)
        total += static_cast<std::uint64_t>(std::popcount(bytes[i]));
    return total;
}

/// Whether the bytes [from, to) are all zero.
inline bool allZero(const std::uint8_t* bytes, std::size_t from, std::size_t to) {
    std::size_t i = from;
    for (; i < to && i % 8 != 0; ++i)
        if (bytes[i] != 0)
            return false;
    for (; i + 8 <= to; i += 8)
        if (loadWord(bytes + i) != 0)
            return false;
    for (; i < to; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

} // namespace Omniums::detail
