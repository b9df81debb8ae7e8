// Turning fuzzer bytes into 16-bit text: each byte is the unit of that code, so that digits,
// commas and dots stay common; 0xFF takes the next two bytes, high first, as one unit of any
// value (digits of other scripts, units whose low byte is an ASCII digit, surrogates).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

inline std::u16string unitsFrom(const std::uint8_t* data, std::size_t size) {
    std::u16string text;
    text.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF && i + 2 < size) {
            text += static_cast<char16_t>((data[i + 1] << 8) | data[i + 2]);
            i += 2;
        } else {
            text += static_cast<char16_t>(data[i]);
        }
    }
    return text;
}

} // namespace fuzz
