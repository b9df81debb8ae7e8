// The texts' writing walks, written once: the words of a set that hold members are found from
// the word map 64 at a time, their members (or the ends of their runs) decoded into numbers
// without a branch for each, and the numbers written a band of equal decimal length at a time.
// Each path's unit inlines these with its own way of writing a batch of numbers:
//
//   struct Way {
//       static constexpr std::size_t batch;  // numbers writeBatch writes at once
//       // Writes batch numbers of digits digits each, each followed by separator.
//       static char16_t* writeBatch(char16_t* out, const std::uint32_t* numbers,
//                                   unsigned digits, Separator separator);
//   };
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

namespace Omniums::detail::texts {

/// What follows each number: ", " in the member list, "," after an item of the constructor text.
struct Separator {
    std::uint32_t units; // the first unit in the low half
    unsigned length;
};
inline constexpr Separator listSeparator{u',' | std::uint32_t{u' '} << 16, 2};
inline constexpr Separator itemSeparator{u',', 1};

/// The smallest number of digits + 1 digits (beyond every 32-bit number for ten).
OMNIUMS_ALWAYS_INLINE std::uint64_t bandEnd(unsigned digits) {
    static constexpr std::uint64_t ends[] = {
        1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000, 10000000000};
    return ends[digits];
}

/// Writes n and separator; up to decimalSlack units past them may be written.
OMNIUMS_ALWAYS_INLINE char16_t* writeOne(char16_t* out, std::uint32_t n, Separator separator) {
    out = writeDecimalWide(out, n);
    std::memcpy(out, &separator.units, sizeof separator.units);
    return out + separator.length;
}

/// Writes count ascending numbers, each followed by separator: batches of numbers of one band
/// by Way::writeBatch, the numbers where a band changes one by one. Returns the end; up to
/// decimalSlack units past it may be written.
template <class Way>
OMNIUMS_ALWAYS_INLINE char16_t* writeAscending(char16_t* out, const std::uint32_t* numbers,
                                               std::size_t count, Separator separator) {
    std::size_t i = 0;
    while (i < count) {
        const unsigned digits = decimalDigits(numbers[i]);
        const std::uint64_t end = bandEnd(digits);
        for (; i + Way::batch <= count && numbers[i + Way::batch - 1] < end; i += Way::batch)
            out = Way::writeBatch(out, numbers + i, digits, separator);
        // Where the band ends within the next batch, or too few numbers are left for one.
        for (; i < count && numbers[i] < end &&
               (i + Way::batch > count || numbers[i + Way::batch - 1] >= end);
             ++i)
            out = writeOne(out, numbers[i], separator);
    }
    return out;
}

/// Writes the members of count ascending numbers, batched, keeping the last numbers that do not
/// fill a batch for the next call: returns how many were kept (moved to the front).
template <class Way>
OMNIUMS_ALWAYS_INLINE std::size_t writeFullBatches(char16_t*& out, std::uint32_t* numbers,
                                                   std::size_t count, Separator separator) {
    const std::size_t written = count - count % Way::batch;
    out = writeAscending<Way>(out, numbers, written, separator);
    std::memmove(numbers, numbers + written, (count - written) * sizeof *numbers);
    return count - written;
}

// ---- The words with members --------------------------------------------------------------

/// Appends base + k for every bit k of bits at out; returns the end. The first few are written
/// whatever the word holds, so that a word of fewer costs no branch; up to three past the end.
template <unsigned few>
OMNIUMS_ALWAYS_INLINE std::uint32_t* decodeBits(std::uint32_t* out, std::uint32_t base,
                                                std::uint64_t bits) {
    const auto count = static_cast<unsigned>(std::popcount(bits));
    for (unsigned k = 0; k < few; ++k) {
        out[k] = base + static_cast<std::uint32_t>(std::countr_zero(bits));
        bits &= bits - 1;
    }
    if (count <= few)
        return out + count;
    out += few;
    for (; bits != 0; bits &= bits - 1)
        *out++ = base + static_cast<std::uint32_t>(std::countr_zero(bits));
    return out;
}

/// Word w of the set's whole words as its members see it.
OMNIUMS_ALWAYS_INLINE std::uint64_t wholeWord(const std::uint8_t* bytes, std::size_t w) {
    std::uint64_t word = loadWord(bytes + w * 8);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

/// Word indices gathered from the map before their words are visited: one loop over many, so
/// that its end is mispredicted seldom.
inline constexpr std::size_t indicesAtOnce = 256;

/// The words of line that hold members: bit k for word 8 line + k.
OMNIUMS_ALWAYS_INLINE std::uint64_t heldWords(const std::uint8_t* bytes, std::size_t line) {
    unsigned held = 0;
    for (unsigned k = 0; k < 8; ++k)
        held |= unsigned{loadWord(bytes + line * 64 + 8 * k) != 0} << k;
    return held;
}

/// Calls visit(index, word) for every word of the set with members, ascending: those of the whole
/// lines that the map holds to have members (every word of them without a map), then those after
/// the last whole line; done() after each 64 at most.
template <class Visit, class Done>
OMNIUMS_ALWAYS_INLINE void forEachWordWithMembers(const std::uint8_t* bytes, std::size_t length,
                                                  MemberMap map, Visit&& visit, Done&& done) {
    const std::size_t wholeLines = length / 64;
    const std::size_t wholeWords = wholeLines * 8;
    const std::size_t words = (length + 7) / 8;
    // Where the set is far larger than the cache, its words with members lie far apart in memory
    // in a sparse set, and the processor would not fetch them in time.
    const bool farFromCache = length > lastLevelCacheBytes() / 4;
    constexpr std::size_t ahead = 4 * 64; // words
    std::uint32_t indices[indicesAtOnce + 64 + 4];
    std::uint32_t* end = indices;
    const auto visitIndices = [&](bool last) {
        if (end - indices < std::ptrdiff_t{indicesAtOnce} && !last)
            return;
        for (const std::uint32_t* at = indices; at != end;) {
            const std::uint32_t* const stop = end - at > 64 ? at + 64 : end;
            for (; at != stop; ++at)
                visit(*at, wholeWord(bytes, *at));
            done();
        }
        end = indices;
    };
    if (map.perLine) {
        // 64 lines a step: their words with members found from the words themselves.
        std::uint32_t lines[64 + 4];
        for (std::size_t base = 0; base < wholeLines; base += 64) {
            std::uint64_t marked = mapBits(map.bits, base / 64);
            if (wholeLines - base < 64)
                marked &= (std::uint64_t{1} << (wholeLines - base)) - 1;
            if (base + 2 * 64 < wholeLines)
                for (std::uint64_t next = mapBits(map.bits, base / 64 + 2); next != 0;
                     next &= next - 1)
                    __builtin_prefetch(bytes + (base + 2 * 64 + lowest(next)) * 64);
            const std::uint32_t* lineEnd =
                decodeBits<4>(lines, static_cast<std::uint32_t>(base), marked);
            for (const std::uint32_t* line = lines; line != lineEnd; ++line) {
                end = decodeBits<2>(end, *line * 8, heldWords(bytes, *line));
                visitIndices(false);
            }
        }
        visitIndices(true);
    } else {
        for (std::size_t base = 0; base < wholeWords; base += 64) {
            std::uint64_t held = ~std::uint64_t{0};
            if (map.bits != nullptr) {
                held = mapBits(map.bits, base / 64);
                if (farFromCache && base + ahead + 64 <= wholeWords) {
                    // The lines with members some way ahead are asked for, the others standing in
                    // for a line without them so that no branch is taken on them.
                    const std::uint64_t lines = mapBits(map.bits, (base + ahead) / 64);
                    const std::uint8_t* at = bytes + (base + ahead) * 8;
                    for (unsigned k = 0; k < 8; ++k)
                        __builtin_prefetch(at + (((lines >> (8 * k)) & 0xFF) != 0 ? 64 * k : 0));
                }
            }
            if (wholeWords - base < 64)
                held &= (std::uint64_t{1} << (wholeWords - base)) - 1;
            // A few words of each 64 hold members in a sparse set.
            end = decodeBits<4>(end, static_cast<std::uint32_t>(base), held);
            visitIndices(base + 64 >= wholeWords);
        }
    }
    for (std::size_t w = wholeWords; w < words; ++w)
        visit(static_cast<std::uint32_t>(w), memberWord(bytes, length, w));
    done();
}

/// Numbers collected before they are written: a write of a few costs more than the numbers.
inline constexpr std::size_t numbersAtOnce = 64;

/// Room for the members of 64 words, those kept from before, and the few that decodeBits writes
/// past the last.
inline constexpr std::size_t memberRoom = 64 * 64 + numbersAtOnce + 4;

template <class Way>
OMNIUMS_ALWAYS_INLINE char16_t* writeMembers(const std::uint8_t* bytes, std::size_t length,
                                             MemberMap map, char16_t* out) {
    std::uint32_t members[memberRoom];
    std::uint32_t* end = members;
    forEachWordWithMembers(
        bytes, length, map,
        [&end](std::uint32_t index, std::uint64_t word) {
            end = decodeBits<2>(end, index * 64, word); // one or two in a sparse set
        },
        [&] {
            const auto count = static_cast<std::size_t>(end - members);
            if (count >= numbersAtOnce)
                end = members + writeFullBatches<Way>(out, members, count, listSeparator);
        });
    return writeAscending<Way>(out, members, static_cast<std::size_t>(end - members),
                               listSeparator);
}

// ---- Runs ------------------------------------------------------------------------------------

/// Decodes the runs of the words with members into their first and last members, word by word;
/// a run that reaches the end of a word is settled by the next word with members.
class RunDecoder {
public:
    /// Appends the firsts and lasts of the runs in word at firsts and lasts. A run still open
    /// at its end has its first but not yet its last.
    OMNIUMS_ALWAYS_INLINE void add(std::uint32_t index, std::uint64_t word, std::uint32_t*& firsts,
                                   std::uint32_t*& lasts) {
        const bool goesOn = open_ && index == lastIndex_ + 1 && (word & 1) != 0;
        if (open_ && !goesOn)
            *lasts++ = lastIndex_ * 64 + 63;
        const std::uint64_t starts = word & ~((word << 1) | std::uint64_t{goesOn});
        const std::uint64_t ends = word & ~(word >> 1) & ~(std::uint64_t{1} << 63);
        firsts = decodeBits<2>(firsts, index * 64, starts);
        lasts = decodeBits<2>(lasts, index * 64, ends);
        open_ = (word >> 63) != 0;
        lastIndex_ = index;
    }

    /// Closes the run still open after the last word.
    OMNIUMS_ALWAYS_INLINE void finish(std::uint32_t*& lasts) {
        if (open_)
            *lasts++ = lastIndex_ * 64 + 63;
        open_ = false;
    }

private:
    bool open_ = false;
    std::uint32_t lastIndex_ = 0;
};

/// Room for the runs of 64 words (a word starts 32 at most), those kept from before, and the few
/// that decodeBits writes past the last.
inline constexpr std::size_t runRoom = 64 * 32 + numbersAtOnce + 4;

/// Calls use(firsts, lasts, count) for the runs of the set, ascending, a few dozen at a time.
template <class Use>
OMNIUMS_ALWAYS_INLINE void forEachRunChunk(const std::uint8_t* bytes, std::size_t length,
                                           MemberMap map, Use&& use) {
    RunDecoder decoder;
    std::uint32_t firsts[runRoom];
    std::uint32_t lasts[runRoom];
    std::uint32_t* firstEnd = firsts;
    std::uint32_t* lastEnd = lasts;
    // Hands over the runs whose lasts are known; a first without its last stays.
    const auto handOver = [&] {
        const auto done = static_cast<std::size_t>(lastEnd - lasts);
        use(firsts, lasts, done);
        const auto open = static_cast<std::size_t>(firstEnd - firsts) - done;
        if (open != 0)
            firsts[0] = firsts[done];
        firstEnd = firsts + open;
        lastEnd = lasts;
    };
    forEachWordWithMembers(
        bytes, length, map,
        [&](std::uint32_t index, std::uint64_t word) {
            decoder.add(index, word, firstEnd, lastEnd);
        },
        [&] {
            if (static_cast<std::size_t>(lastEnd - lasts) >= numbersAtOnce)
                handOver();
        });
    decoder.finish(lastEnd);
    handOver();
}

/// Writes one item of the constructor text and the comma after it.
OMNIUMS_ALWAYS_INLINE char16_t* writeItem(char16_t* out, std::uint32_t first, std::uint32_t last) {
    out = writeDecimalWide(out, first);
    if (last != first) {
        const std::uint32_t dots = u'.' | std::uint32_t{u'.'} << 16;
        std::memcpy(out, &dots, sizeof dots);
        out = writeDecimalWide(out + 2, last);
    }
    *out++ = u',';
    return out;
}

/// Writes count items; a batch of single members of one band by Way::writeBatch.
template <class Way>
OMNIUMS_ALWAYS_INLINE char16_t* writeItems(char16_t* out, const std::uint32_t* firsts,
                                           const std::uint32_t* lasts, std::size_t count) {
    std::size_t i = 0;
    while (i < count) {
        if (i + Way::batch <= count) {
            bool singles = true;
            for (std::size_t k = 0; k < Way::batch; ++k)
                singles &= firsts[i + k] == lasts[i + k];
            const unsigned digits = decimalDigits(firsts[i]);
            if (singles && firsts[i + Way::batch - 1] < bandEnd(digits)) {
                out = Way::writeBatch(out, firsts + i, digits, itemSeparator);
                i += Way::batch;
                continue;
            }
        }
        out = writeItem(out, firsts[i], lasts[i]);
        ++i;
    }
    return out;
}

template <class Way>
OMNIUMS_ALWAYS_INLINE char16_t* writeRuns(const std::uint8_t* bytes, std::size_t length,
                                          MemberMap map, char16_t* out) {
    forEachRunChunk(
        bytes, length, map,
        [&out](const std::uint32_t* firsts, const std::uint32_t* lasts, std::size_t count) {
            out = writeItems<Way>(out, firsts, lasts, count);
        });
    return out;
}

OMNIUMS_ALWAYS_INLINE std::uint64_t measureRuns(const std::uint8_t* bytes, std::size_t length,
                                                MemberMap map, RunList& runs,
                                                std::uint64_t& items) {
    std::uint64_t chars = 0;
    forEachRunChunk(
        bytes, length, map,
        [&](const std::uint32_t* firsts, const std::uint32_t* lasts, std::size_t count) {
            for (std::size_t k = 0; k < count; ++k)
                chars += decimalDigits(firsts[k]) + 1 +
                         (lasts[k] != firsts[k] ? 2 + decimalDigits(lasts[k]) : 0);
            items += count;
            runs.append(firsts, lasts, count);
        });
    return chars;
}

} // namespace Omniums::detail::texts
