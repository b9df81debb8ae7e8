// Decimal numbers in 16-bit units, written a digit pair or four digits a store.
#pragma once

#include "detail.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Omniums::detail {

/// Decimal digits of n.
OMNIUMS_ALWAYS_INLINE unsigned decimalDigits(std::uint32_t n) {
    static constexpr std::uint32_t powers[] = {1,      10,      100,      1000,      10000,
                                               100000, 1000000, 10000000, 100000000, 1000000000};
    // log10 from log2 (1233 / 4096 is just above log10(2)), then one correction.
    const std::uint32_t v = n | 1;
    const auto guess = static_cast<unsigned>(std::bit_width(v) * 1233) >> 12;
    return guess + 1 - (v < powers[guess] ? 1 : 0);
}

/// The smallest number of digits + 1 digits (beyond every 32-bit number for ten).
OMNIUMS_ALWAYS_INLINE std::uint64_t bandEnd(unsigned digits) {
    static constexpr std::uint64_t ends[] = {
        1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000, 10000000000};
    return ends[digits];
}

/// Characters of the ascending numbers [from, to), a comma after each: counted per band of equal
/// decimal length, whose ends are searched for.
OMNIUMS_ALWAYS_INLINE std::uint64_t numbersChars(const std::uint32_t* from,
                                                 const std::uint32_t* to) {
    std::uint64_t chars = 0;
    while (from != to) {
        const unsigned digits = decimalDigits(*from);
        const std::uint32_t* const end =
            std::lower_bound(from, to, bandEnd(digits),
                             [](std::uint32_t n, std::uint64_t bound) { return n < bound; });
        chars += static_cast<std::uint64_t>(end - from) * (digits + 1);
        from = end;
    }
    return chars;
}

/// Whether a run given by its changes (its first, then the number after its last) is one member.
OMNIUMS_ALWAYS_INLINE bool isSingle(const std::uint32_t* changes) {
    return changes[1] - changes[0] == 1;
}

/// Characters of the constructor text's items of runs given by their changes (each run's first,
/// then the number after its last, ascending), a comma after each: "first" for a single member,
/// "first..last" for more. Counted per band of equal decimal length, whose ends are searched for:
/// a run's first lies below a band's end where it stands before the end's lower bound among the
/// changes, its last where the number after it stands at or before the end.
OMNIUMS_ALWAYS_INLINE std::uint64_t changesChars(const std::uint32_t* changes, std::size_t runs) {
    const std::uint32_t* const end = changes + 2 * runs;
    std::uint64_t chars = 0;
    std::size_t firsts = 0; // runs whose firsts lie below the band
    std::size_t lasts = 0;  // runs whose lasts lie below the band
    for (unsigned digits = runs == 0 ? 11 : decimalDigits(changes[0]); digits <= 10; ++digits) {
        const std::uint64_t bound = bandEnd(digits);
        const auto f =
            static_cast<std::size_t>(
                std::lower_bound(changes + 2 * firsts, end, bound,
                                 [](std::uint32_t n, std::uint64_t b) { return n < b; }) -
                changes + 1) /
            2;
        const auto l =
            static_cast<std::size_t>(
                std::upper_bound(changes + 2 * lasts, end, bound,
                                 [](std::uint64_t b, std::uint32_t n) { return b < n; }) -
                changes) /
            2;
        std::size_t singles = 0; // each counted as a range, then less ".." and its last
        for (std::size_t k = firsts; k < f; ++k)
            singles += isSingle(changes + 2 * k) ? 1 : 0;
        chars += (f - firsts) * (digits + 1) + (l - lasts - singles) * (digits + 2);
        firsts = f;
        lasts = l;
        if (lasts == runs)
            break;
    }
    return chars;
}

/// Writes n in decimal at out, two digits a step; returns the end.
OMNIUMS_ALWAYS_INLINE char16_t* writeDecimal(char16_t* out, std::uint32_t n) {
    static constexpr char pairs[] = "00010203040506070809101112131415161718192021222324252627282930"
                                    "31323334353637383940414243444546474849505152535455565758596061"
                                    "62636465666768697071727374757677787980818283848586878889909192"
                                    "93949596979899";
    char16_t* const end = out + decimalDigits(n);
    char16_t* at = end;
    while (n >= 100) {
        const std::uint32_t pair = (n % 100) * 2;
        n /= 100;
        at -= 2;
        at[0] = static_cast<char16_t>(pairs[pair]);
        at[1] = static_cast<char16_t>(pairs[pair + 1]);
    }
    if (n >= 10) {
        at[-2] = static_cast<char16_t>(pairs[n * 2]);
        at[-1] = static_cast<char16_t>(pairs[n * 2 + 1]);
    } else {
        at[-1] = static_cast<char16_t>(u'0' + n);
    }
    return end;
}

/// The numbers 0 to 99 as two digits each (a leading zero kept), two 16-bit units in one
/// word, the first digit in the lower unit.
inline constexpr auto digitPairs = [] {
    std::array<std::uint32_t, 100> pairs{};
    for (std::uint32_t n = 0; n < 100; ++n)
        pairs[n] = (u'0' + n / 10) | (u'0' + n % 10) << 16;
    return pairs;
}();

/// n below 10000 as four digits, leading zeros kept, the first in the lowest unit.
OMNIUMS_ALWAYS_INLINE std::uint64_t digitQuad(std::uint32_t n) {
    const std::uint32_t high = n / 100;
    return digitPairs[high] | std::uint64_t{digitPairs[n - high * 100]} << 32;
}

/// Units that the number writers may write past the end of what they write: writeDecimalWide up to
/// four, the vector writers up to 31 (whole vectors of 32 units).
inline constexpr std::size_t decimalSlack = 32;

/// A number's decimal form as one to three words of four 16-bit digits: first is written at
/// the number's start with its leading zeros shifted out, middle and last end four and zero
/// units before the number's end. A number of up to four digits is last alone, shifted.
struct DecimalWords {
    unsigned digits;
    unsigned count;
    std::uint64_t first = 0;
    std::uint64_t middle = 0;
    std::uint64_t last;

    /// n of length digits.
    OMNIUMS_ALWAYS_INLINE DecimalWords(std::uint32_t n, unsigned length) : digits(length) {
        if (digits <= 4) {
            count = 1;
            last = digitQuad(n) >> (16 * (4 - digits));
        } else if (digits <= 8) {
            const std::uint32_t high = n / 10000;
            count = 2;
            first = digitQuad(high) >> (16 * (8 - digits));
            last = digitQuad(n - high * 10000);
        } else {
            const std::uint32_t top = n / 100000000;
            const std::uint32_t rest = n - top * 100000000;
            const std::uint32_t high = rest / 10000;
            count = 3;
            first = digitQuad(top) >> (16 * (12 - digits));
            middle = digitQuad(high);
            last = digitQuad(rest - high * 10000);
        }
    }

    /// The place of the last digit's unit in last, in bits.
    OMNIUMS_ALWAYS_INLINE unsigned lastShift() const { return count == 1 ? 16 * (digits - 1) : 48; }

    /// Writes the number at out; returns its end. Up to decimalSlack units past it are written.
    OMNIUMS_ALWAYS_INLINE char16_t* store(char16_t* out) const {
        char16_t* const end = out + digits;
        if (count == 1) {
            std::memcpy(out, &last, 8);
        } else {
            std::memcpy(out, &first, 8);
            if (count == 3)
                std::memcpy(end - 8, &middle, 8);
            std::memcpy(end - 4, &last, 8);
        }
        return end;
    }
};

/// Writes n, of digits digits, in decimal at out and returns the end, like writeDecimal, but four
/// digits to a store; it may write up to decimalSlack units past the end, to be overwritten or cut.
OMNIUMS_ALWAYS_INLINE char16_t* writeDecimalWide(char16_t* out, std::uint32_t n, unsigned digits) {
    if constexpr (std::endian::native != std::endian::little)
        return writeDecimal(out, n);
    else
        return DecimalWords(n, digits).store(out);
}

/// The same for n of any length.
OMNIUMS_ALWAYS_INLINE char16_t* writeDecimalWide(char16_t* out, std::uint32_t n) {
    return writeDecimalWide(out, n, decimalDigits(n));
}

} // namespace Omniums::detail
