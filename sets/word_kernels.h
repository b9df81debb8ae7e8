// The kernels written once over 64-bit words: the whole of the portable and popcount paths, and
// what the vector paths do not do otherwise. All inlined into the unit of each path, which
// compiles them for its instructions.
#pragma once

#include "bit_walks.h"
#include "decimal.h"
#include "detail.h"
#include "kernels.h"
#include "text_sizing.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Omniums::detail::words {

OMNIUMS_ALWAYS_INLINE std::uint64_t bitsOf(std::uint64_t word) {
    return static_cast<std::uint64_t>(std::popcount(word));
}

/// Members among count bytes, the words counted one by one: for processors whose popcount is one
/// instruction. Four sums, so that each addition need not wait for the one before.
OMNIUMS_ALWAYS_INLINE std::uint64_t countEachWord(const std::uint8_t* bytes, std::size_t count) {
    std::size_t i = 0;
    std::uint64_t sums[4] = {};
    for (; i + 32 <= count; i += 32)
        for (std::size_t k = 0; k < 4; ++k)
            sums[k] += bitsOf(loadWord(bytes + i + 8 * k));
    std::uint64_t total = sums[0] + sums[1] + sums[2] + sums[3];
    for (; i + 8 <= count; i += 8)
        total += bitsOf(loadWord(bytes + i));
    for (; i < count; ++i)
        total += static_cast<std::uint64_t>(std::popcount(bytes[i]));
    return total;
}

/// Adds a, b and c bit by bit: high gets the carries, low the sums.
OMNIUMS_ALWAYS_INLINE void carrySave(std::uint64_t& high, std::uint64_t& low, std::uint64_t a,
                                     std::uint64_t b, std::uint64_t c) {
    const std::uint64_t u = a ^ b;
    high = (a & b) | (u & c);
    low = u ^ c;
}

/// Members among count bytes by carry-save adders, sixteen words to a popcount: for processors
/// whose popcount is a routine of the compiler's library.
OMNIUMS_ALWAYS_INLINE std::uint64_t countCarrySaved(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t total = 0, ones = 0, twos = 0, fours = 0, eights = 0;
    std::uint64_t twosA, twosB, foursA, foursB, eightsA, eightsB, sixteens;
    std::size_t i = 0;
    const auto at = [bytes, &i](std::size_t k) { return loadWord(bytes + i + 8 * k); };
    for (; i + 128 <= count; i += 128) {
        carrySave(twosA, ones, ones, at(0), at(1));
        carrySave(twosB, ones, ones, at(2), at(3));
        carrySave(foursA, twos, twos, twosA, twosB);
        carrySave(twosA, ones, ones, at(4), at(5));
        carrySave(twosB, ones, ones, at(6), at(7));
        carrySave(foursB, twos, twos, twosA, twosB);
        carrySave(eightsA, fours, fours, foursA, foursB);
        carrySave(twosA, ones, ones, at(8), at(9));
        carrySave(twosB, ones, ones, at(10), at(11));
        carrySave(foursA, twos, twos, twosA, twosB);
        carrySave(twosA, ones, ones, at(12), at(13));
        carrySave(twosB, ones, ones, at(14), at(15));
        carrySave(foursB, twos, twos, twosA, twosB);
        carrySave(eightsB, fours, fours, foursA, foursB);
        carrySave(sixteens, eights, eights, eightsA, eightsB);
        total += bitsOf(sixteens);
    }
    total = 16 * total + 8 * bitsOf(eights) + 4 * bitsOf(fours) + 2 * bitsOf(twos) + bitsOf(ones);
    return total + countEachWord(bytes + i, count - i);
}

/// r[i] := op(a[i], b[i]) for count bytes, a 64-bit word at a time; op works bit by bit, so
/// the same op serves words and single bytes. r may be a or b.
template <class Op>
OMNIUMS_ALWAYS_INLINE void combine(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* r,
                                   std::size_t count, Op op) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8)
        storeWord(r + i, op(loadWord(a + i), loadWord(b + i)));
    for (; i < count; ++i)
        r[i] = static_cast<std::uint8_t>(op(std::uint64_t{a[i]}, std::uint64_t{b[i]}));
}

inline constexpr auto inEither = [](std::uint64_t a, std::uint64_t b) { return a | b; };
inline constexpr auto inBoth = [](std::uint64_t a, std::uint64_t b) { return a & b; };
inline constexpr auto inFirstOnly = [](std::uint64_t a, std::uint64_t b) { return a & ~b; };

OMNIUMS_ALWAYS_INLINE bool same(const std::uint8_t* a, const std::uint8_t* b, std::size_t count) {
    return std::memcmp(a, b, count) == 0;
}

OMNIUMS_ALWAYS_INLINE bool allZero(const std::uint8_t* bytes, std::size_t count) {
    std::size_t i = 0;
    for (; i + 32 <= count; i += 32)
        if ((loadWord(bytes + i) | loadWord(bytes + i + 8) | loadWord(bytes + i + 16) |
             loadWord(bytes + i + 24)) != 0)
            return false;
    for (; i + 8 <= count; i += 8)
        if (loadWord(bytes + i) != 0)
            return false;
    for (; i < count; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

// ---- The texts' sizing passes ----------------------------------------------------------------

/// Members of the whole lines [from, to); each line that holds one is marked.
OMNIUMS_ALWAYS_INLINE std::uint64_t countLines(const std::uint8_t* bytes, std::size_t from,
                                               std::size_t to, LineBits* lines) {
    std::uint64_t total = 0;
    LineBits marks = 0;
    for (std::size_t j = from; j < to; ++j) {
        const std::uint8_t* at = bytes + j * 64;
        std::uint64_t w[8];
        for (std::size_t k = 0; k < 8; ++k)
            w[k] = loadWord(at + 8 * k);
        // Summed as a tree, so that only one addition a line waits for the one before.
        total += ((bitsOf(w[0]) + bitsOf(w[1])) + (bitsOf(w[2]) + bitsOf(w[3]))) +
                 ((bitsOf(w[4]) + bitsOf(w[5])) + (bitsOf(w[6]) + bitsOf(w[7])));
        const std::uint64_t any = (w[0] | w[1]) | (w[2] | w[3]) | (w[4] | w[5]) | (w[6] | w[7]);
        marks |= LineBits{any != 0} << (j % 64);
        if (j % 64 == 63) {
            lines[j / 64] |= marks;
            marks = 0;
        }
    }
    if (marks != 0)
        lines[(to - 1) / 64] |= marks;
    return total;
}

/// Counts the starts and long-run ends among the bits of mask in word i, given the words
/// before and after it; keeps its runs in runs while that keeps them.
OMNIUMS_ALWAYS_INLINE void tallyWord(RunTally& tally, std::size_t i, std::uint64_t word,
                                     std::uint64_t before, std::uint64_t after, std::uint64_t mask,
                                     RunList* runs) {
    const std::uint64_t previous = (word << 1) | (before >> 63); // bit k: member k - 1
    const std::uint64_t next = (word >> 1) | (after << 63);      // bit k: member k + 1
    tally.starts += bitsOf(word & ~previous & mask);
    tally.longEnds += bitsOf(word & previous & ~next & mask);
    if (runs != nullptr && runs->kept())
        runs->add(std::uint64_t{i} * 64, word & ~previous & mask, word & ~next & mask);
}

/// Kernels::tallyWords a word at a time.
OMNIUMS_ALWAYS_INLINE void tallyWords(const std::uint8_t* bytes, std::size_t from, std::size_t to,
                                      RunTally& tally, LineBits* lines, RunList* runs) {
    std::uint64_t before = loadWord(bytes + (from - 1) * 8);
    for (std::size_t i = from; i < to; ++i) {
        const std::uint64_t word = loadWord(bytes + i * 8);
        if (word != 0) { // empty words add nothing; most are empty in a sparse set
            tallyWord(tally, i, word, before, loadWord(bytes + (i + 1) * 8), ~std::uint64_t{0},
                      runs);
            if (lines != nullptr)
                markLine(lines, i / 8);
        }
        before = word;
    }
}

// ---- The texts' writers ------------------------------------------------------------------------

/// Writes the member list's items for the members of source.
template <class Words>
OMNIUMS_ALWAYS_INLINE char16_t* writeMembersIn(Words& source, char16_t* out) {
    if constexpr (std::endian::native != std::endian::little) {
        forEachMemberIn(source, [&out](std::uint64_t n) {
            out = writeDecimal(out, static_cast<std::uint32_t>(n));
            *out++ = u',';
            *out++ = u' ';
        });
        return out;
    } else {
        // Members ascend, mostly in small steps: while only the last digit changes, the words
        // of the last number are reused with that digit raised.
        DecimalWords number(0);
        std::uint32_t last = 0;
        std::uint32_t lastDigit = 10; // none yet: the first member is converted
        unsigned shift = 0;
        forEachMemberIn(source, [&](std::uint64_t member) {
            const auto n = static_cast<std::uint32_t>(member);
            const std::uint32_t step = n - last;
            if (step < 10 - lastDigit) {
                lastDigit += step;
                number.last += std::uint64_t{step} << shift;
            } else {
                number = DecimalWords(n);
                shift = number.lastShift();
                lastDigit = static_cast<std::uint32_t>(((number.last >> shift) & 0xFFFF) - u'0');
            }
            last = n;
            out = number.store(out);
            const std::uint32_t separator = u',' | std::uint32_t{u' '} << 16;
            std::memcpy(out, &separator, sizeof separator);
            out += 2;
        });
        return out;
    }
}

OMNIUMS_ALWAYS_INLINE char16_t* writeMembers(const std::uint8_t* bytes, std::size_t length,
                                             const LineBits* lines, char16_t* out) {
    if (lines != nullptr) {
        MarkedWords source(bytes, length, lines);
        return writeMembersIn(source, out);
    }
    BlockWords source(bytes, length);
    return writeMembersIn(source, out);
}

/// Writes one item of the constructor text and the comma after it.
OMNIUMS_ALWAYS_INLINE char16_t* writeRun(char16_t* out, std::uint64_t first, std::uint64_t last) {
    out = writeDecimalWide(out, static_cast<std::uint32_t>(first));
    if (last != first) {
        const std::uint32_t dots = u'.' | std::uint32_t{u'.'} << 16;
        std::memcpy(out, &dots, sizeof dots);
        out = writeDecimalWide(out + 2, static_cast<std::uint32_t>(last));
    }
    *out++ = u',';
    return out;
}

OMNIUMS_ALWAYS_INLINE char16_t* writeRuns(const std::uint8_t* bytes, std::size_t length,
                                          const LineBits* lines, char16_t* out) {
    const auto write = [&out](std::uint64_t first, std::uint64_t last) {
        out = writeRun(out, first, last);
    };
    if (lines != nullptr) {
        MarkedWords source(bytes, length, lines);
        forEachRunIn(source, bytes, length, write);
    } else {
        BlockWords source(bytes, length);
        forEachRunIn(source, bytes, length, write);
    }
    return out;
}

OMNIUMS_ALWAYS_INLINE char16_t* writeRunList(const std::uint32_t* firsts,
                                             const std::uint32_t* lasts, std::size_t count,
                                             char16_t* out) {
    for (std::size_t k = 0; k < count; ++k)
        out = writeRun(out, firsts[k], lasts[k]);
    return out;
}

} // namespace Omniums::detail::words
