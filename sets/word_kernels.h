// The kernels written once over 64-bit words: the whole of the portable and popcount paths, and
// what the vector paths do not do otherwise. All inlined into the unit of each path, which
// compiles them for its instructions.
#pragma once

#include "bit_walks.h"
#include "decimal.h"
#include "detail.h"
#include "kernels.h"
#include "text_sizing.h"
#include "text_writers.h"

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

/// Adds a, b and c bit by bit: high gets the carries, low the sums. a is the running sum that
/// each call waits on; b and c are combined first, so that a is one instruction from low.
OMNIUMS_ALWAYS_INLINE void carrySave(std::uint64_t& high, std::uint64_t& low, std::uint64_t a,
                                     std::uint64_t b, std::uint64_t c) {
    const std::uint64_t either = b ^ c;
    high = (b & c) | (a & either);
    low = a ^ either;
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

/// Members of the whole lines [from, to); writes their bytes of a word map from map on.
OMNIUMS_ALWAYS_INLINE std::uint64_t countLines(const std::uint8_t* bytes, std::size_t from,
                                               std::size_t to, WordMap* map) {
    std::uint64_t total = 0;
    for (std::size_t j = from; j < to; ++j) {
        const std::uint8_t* at = bytes + j * 64;
        std::uint64_t w[8];
        for (std::size_t k = 0; k < 8; ++k)
            w[k] = loadWord(at + 8 * k);
        // Summed as a tree, so that only one addition a line waits for the one before.
        total += ((bitsOf(w[0]) + bitsOf(w[1])) + (bitsOf(w[2]) + bitsOf(w[3]))) +
                 ((bitsOf(w[4]) + bitsOf(w[5])) + (bitsOf(w[6]) + bitsOf(w[7])));
        unsigned held = 0;
        for (unsigned k = 0; k < 8; ++k)
            held |= unsigned{w[k] != 0} << k;
        map[j - from] = static_cast<WordMap>(held);
    }
    return total;
}

/// Kernels::markRunEdges a word at a time.
OMNIUMS_ALWAYS_INLINE void markRunEdges(const std::uint8_t* bytes, std::size_t from, std::size_t to,
                                        WordMap* map) {
    std::uint64_t before = from == 0 ? 0 : wholeWord(bytes, from * 8 - 1);
    for (std::size_t j = from; j < to; ++j) {
        unsigned held = 0;
        for (unsigned k = 0; k < 8; ++k) {
            const std::uint64_t word = wholeWord(bytes, j * 8 + k);
            held |= unsigned{holdsRunEdge(before, word)} << k;
            before = word;
        }
        map[j - from] = static_cast<WordMap>(held);
    }
}

/// Counts the starts and long-run ends among the bits of mask in word, given the words before
/// and after it.
OMNIUMS_ALWAYS_INLINE void tallyWord(RunTally& tally, std::uint64_t word, std::uint64_t before,
                                     std::uint64_t after, std::uint64_t mask) {
    const std::uint64_t previous = (word << 1) | (before >> 63); // bit k: member k - 1
    const std::uint64_t next = (word >> 1) | (after << 63);      // bit k: member k + 1
    tally.starts += bitsOf(word & ~previous & mask);
    tally.longEnds += bitsOf(word & previous & ~next & mask);
}

/// Kernels::tallyWords a word at a time.
OMNIUMS_ALWAYS_INLINE void tallyWords(const std::uint8_t* bytes, std::size_t from, std::size_t to,
                                      RunTally& tally) {
    std::uint64_t before = loadWord(bytes + (from - 1) * 8);
    for (std::size_t i = from; i < to; ++i) {
        const std::uint64_t word = loadWord(bytes + i * 8);
        tallyWord(tally, word, before, loadWord(bytes + (i + 1) * 8), ~std::uint64_t{0});
        before = word;
    }
}

// ---- The texts' writers ------------------------------------------------------------------------

/// The way of the texts' writers for the word loops: numbers written one by one.
struct WordByWord {
    static constexpr std::size_t batch = 1;

    OMNIUMS_ALWAYS_INLINE static char16_t* writeBatch(char16_t* out, const std::uint32_t* numbers,
                                                      unsigned digits, texts::Separator separator) {
        out = writeDecimalWide(out, numbers[0], digits);
        std::memcpy(out, separator.units, sizeof separator.units);
        return out + separator.length;
    }

    OMNIUMS_ALWAYS_INLINE static std::uint64_t runEdges(const std::uint8_t* bytes, std::size_t from,
                                                        std::size_t count) {
        std::uint8_t lines[8] = {};
        markRunEdges(bytes, from, from + count, lines);
        return mapBits(lines, 0);
    }

    OMNIUMS_ALWAYS_INLINE static std::uint64_t heldWords(const std::uint8_t* bytes,
                                                         std::size_t line) {
        std::uint64_t held = 0;
        for (unsigned k = 0; k < 64; ++k)
            held |= std::uint64_t{loadWord(bytes + line * 64 + 8 * k) != 0} << k;
        return held;
    }

    OMNIUMS_ALWAYS_INLINE static std::uint32_t* indices(std::uint32_t* out, std::uint32_t base,
                                                        std::uint64_t bits) {
        return texts::decodeBits<8>(out, base, bits); // about four in a sparse set
    }

    OMNIUMS_ALWAYS_INLINE static std::uint32_t* fewIndices(std::uint32_t* out, std::uint32_t base,
                                                           std::uint64_t bits) {
        return indices(out, base, bits);
    }

    static constexpr std::size_t rangeBatch = 1;

    OMNIUMS_ALWAYS_INLINE static char16_t* writeRanges(char16_t* out,
                                                       const std::uint32_t* changes) {
        return isSingle(changes) ? nullptr : texts::writeItem(out, changes[0], changes[1] - 1);
    }
};

} // namespace Omniums::detail::words
