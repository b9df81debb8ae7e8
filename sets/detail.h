// Internals shared by the library's sources; not part of the public header.
#pragma once

#include "Omniums.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

namespace Omniums::detail {

// ---- Memory ---------------------------------------------------------------------------------

/// Where ensureMemoryFor finds the process's control group: its list of groups, its mount
/// table, and a directory put before every mount point (empty for the real system, a fake tree
/// in tests).
struct CgroupFiles {
    std::string selfCgroup = "/proc/self/cgroup";
    std::string mountinfo = "/proc/self/mountinfo";
    std::string root;
};

/// What the memory limits of the process's control group still grant: at the group and each
/// group above it up to the mount point, the limit less the memory in use that cannot be
/// reclaimed (the inactive file cache can). Version 2 reads memory.max, memory.current and
/// memory.stat; version 1's memory controller memory.limit_in_bytes, memory.usage_in_bytes and
/// memory.stat. Empty when no limit can be read.
std::optional<std::uint64_t> cgroupMemoryRoom(const CgroupFiles& files);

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

/// Members among the first count bytes, by the fastest way that the processor has.
std::uint64_t popcountBytes(const std::uint8_t* bytes, std::size_t count);

/// The ways of counting: plain code for the baseline, the popcount instruction, and AVX2 for
/// long spans beside it.
enum class PopcountPath { portable, instruction, avx2 };
bool popcountPathAvailable(PopcountPath path);
std::uint64_t popcountBytesBy(PopcountPath path, const std::uint8_t* bytes, std::size_t count);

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

// ---- Bit walks for the algebra and the texts ------------------------------------------------

/// Word w of a set of length bytes as its members see it: bit k is member 64*w + k. The last,
/// partial word is padded with zero bytes.
inline std::uint64_t memberWord(const std::uint8_t* bytes, std::size_t length, std::size_t w) {
    std::uint64_t word = 0;
    const std::size_t at = w * 8;
    if (length - at >= 8)
        word = loadWord(bytes + at);
    else
        std::memcpy(&word, bytes + at, length - at);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

/// The first word at or after w that holds a member, or the number of words when none does.
/// Empty stretches are passed 32 bytes a step.
inline std::size_t nextMemberWord(const std::uint8_t* bytes, std::size_t length, std::size_t w) {
    const std::size_t whole = length / 8;
    for (; w + 4 <= whole; w += 4) {
        const std::uint8_t* at = bytes + w * 8;
        if ((loadWord(at) | loadWord(at + 8) | loadWord(at + 16) | loadWord(at + 24)) != 0)
            break;
    }
    const std::size_t words = (length + 7) / 8;
    while (w < words && memberWord(bytes, length, w) == 0)
        ++w;
    return w;
}

/// Calls visit(n) for every member n, ascending.
template <class Visit>
void forEachMember(const std::uint8_t* bytes, std::size_t length, Visit&& visit) {
    const std::size_t words = (length + 7) / 8;
    for (std::size_t w = nextMemberWord(bytes, length, 0); w < words;
         w = nextMemberWord(bytes, length, w + 1)) {
        for (std::uint64_t word = memberWord(bytes, length, w); word != 0; word &= word - 1)
            visit(w * 64 + static_cast<std::uint64_t>(std::countr_zero(word)));
    }
}

/// Calls visit(first, last) for every maximal run of consecutive members, ascending; a single
/// member is a run with first == last. Skips zero words, finds run ends on inverted words. A
/// visit that returns a Boolean stops the walk by returning false.
template <class Visit>
void forEachRun(const std::uint8_t* bytes, std::size_t length, Visit&& visit) {
    const auto report = [&visit](std::uint64_t first, std::uint64_t last) {
        if constexpr (std::is_same_v<decltype(visit(first, last)), bool>)
            return visit(first, last);
        else
            return visit(first, last), true;
    };
    const std::size_t words = (length + 7) / 8;
    std::size_t w = 0;
    std::uint64_t word = words == 0 ? 0 : memberWord(bytes, length, 0);
    for (;;) {
        if (word == 0) {
            w = nextMemberWord(bytes, length, w + 1);
            if (w >= words)
                return;
            word = memberWord(bytes, length, w);
        }
        const auto startBit = std::countr_zero(word);
        const std::uint64_t first = w * 64 + static_cast<std::uint64_t>(startBit);
        // Non-members at or above the run's first bit.
        std::uint64_t gaps = ~word & (~std::uint64_t{0} << startBit);
        while (gaps == 0) {
            if (++w >= words) {
                report(first, std::uint64_t{w} * 64 - 1);
                return;
            }
            word = memberWord(bytes, length, w);
            gaps = ~word;
        }
        const auto endBit = std::countr_zero(gaps);
        if (!report(first, w * 64 + static_cast<std::uint64_t>(endBit) - 1))
            return;
        word &= ~std::uint64_t{0} << endBit;
    }
}

/// The first number below limit that is no member (numbers from 8*length on are none), or
/// limit when every number below it is a member.
inline std::uint64_t firstNonMember(const std::uint8_t* bytes, std::size_t length,
                                    std::uint64_t limit) {
    const std::size_t words = (length + 7) / 8;
    for (std::size_t w = 0; w < words && w * 64 < limit; ++w) {
        const std::uint64_t word = memberWord(bytes, length, w);
        if (word != ~std::uint64_t{0}) {
            const std::uint64_t n = w * 64 + static_cast<std::uint64_t>(std::countr_one(word));
            return n < limit ? n : limit;
        }
    }
    const std::uint64_t beyond = std::uint64_t{length} * 8;
    return beyond < limit ? beyond : limit;
}

/// Decimal digits of n.
inline unsigned decimalDigits(std::uint32_t n) {
    static constexpr std::uint32_t powers[] = {1,      10,      100,      1000,      10000,
                                               100000, 1000000, 10000000, 100000000, 1000000000};
    // log10 from log2 (1233 / 4096 is just above log10(2)), then one correction.
    const std::uint32_t v = n | 1;
    const auto guess = static_cast<unsigned>(std::bit_width(v) * 1233) >> 12;
    return guess + 1 - (v < powers[guess] ? 1 : 0);
}

/// Writes n in decimal at out, two digits a step; returns the end.
inline char16_t* writeDecimal(char16_t* out, std::uint32_t n) {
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
inline std::uint64_t digitQuad(std::uint32_t n) {
    const std::uint32_t high = n / 100;
    return digitPairs[high] | std::uint64_t{digitPairs[n - high * 100]} << 32;
}

/// Units that writeDecimalWide may write past the end of its number.
inline constexpr std::size_t decimalSlack = 4;

/// A number's decimal form as one to three words of four 16-bit digits: first is written at
/// the number's start with its leading zeros shifted out, middle and last end four and zero
/// units before the number's end. A number of up to four digits is last alone, shifted.
struct DecimalWords {
    unsigned digits;
    unsigned count;
    std::uint64_t first = 0;
    std::uint64_t middle = 0;
    std::uint64_t last;

    explicit DecimalWords(std::uint32_t n) {
        digits = decimalDigits(n);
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
    unsigned lastShift() const { return count == 1 ? 16 * (digits - 1) : 48; }

    /// Writes the number at out; returns its end. Up to decimalSlack units past it are written.
    char16_t* store(char16_t* out) const {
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

/// Writes n in decimal at out and returns the end, like writeDecimal, but four digits to a
/// store; it may write up to decimalSlack units past the end, to be overwritten or cut.
inline char16_t* writeDecimalWide(char16_t* out, std::uint32_t n) {
    if constexpr (std::endian::native != std::endian::little)
        return writeDecimal(out, n);
    else
        return DecimalWords(n).store(out);
}

/// Writes every member of the set followed by ", " at out; returns the end. Up to decimalSlack
/// units past it may be written. lines, where given, marks every 64-byte line of the set that
/// holds a member (bit j % 64 of word j / 64 for the bytes from 64 j); only those are read.
char16_t* writeMemberList(const std::uint8_t* bytes, std::size_t length, const std::uint64_t* lines,
                          char16_t* out);

/// Exact length in 16-bit units of the member list of a set of length bytes, 8*length <= 2^31.
/// The texts size their output with these before they allocate it. In 64 bits: the largest sets'
/// texts are longer than a 32-bit size_t counts.
std::uint64_t membersTextLength(const std::uint8_t* bytes, std::size_t length);

/// Exact length in 16-bit units of the set-constructor text, brackets included.
std::uint64_t constructorTextLength(const std::uint8_t* bytes, std::size_t length);

} // namespace Omniums::detail
