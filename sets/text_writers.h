// The texts' walks, written once: the words of a set that hold members (or where runs start or
// end) are found 64 at a time from a map, their members (or run ends) decoded into numbers
// without a branch for each, and the numbers written a band of equal decimal length at a time.
// Each path's unit inlines these with its own way of writing a batch of numbers and of finding
// the words where runs start or end:
//
//   struct Way {
//       static constexpr std::size_t batch;  // numbers writeBatch writes at once
//       // Writes batch numbers of digits digits each, each followed by separator.
//       static char16_t* writeBatch(char16_t* out, const std::uint32_t* numbers,
//                                   unsigned digits, Separator separator);
//       // The words of the whole lines [from, from + count), count <= 8, where a run starts or
//       // ends (holdsRunEdge): bit k for word 8 from + k.
//       static std::uint64_t runEdges(const std::uint8_t* bytes, std::size_t from,
//                                     std::size_t count);
//       // The words of the eight whole lines from line that hold members: bit k for word
//       // 8 line + k.
//       static std::uint64_t heldWords(const std::uint8_t* bytes, std::size_t line);
//       // Appends base + k for every bit k of bits, ascending; up to 16 past the end may be
//       // written. fewIndices does the same for bits that hold a few (fewHeldWords on average).
//       static std::uint32_t* indices(std::uint32_t* out, std::uint32_t base, std::uint64_t bits);
//       static std::uint32_t* fewIndices(std::uint32_t* out, std::uint32_t base,
//                                        std::uint64_t bits);
//       static constexpr std::size_t rangeBatch;  // runs writeRanges writes at once
//       // Writes rangeBatch items "first..last," of runs given by their changes (each run's
//       // first, then the number after its last) and returns the end; or returns null, with
//       // nothing written, where it cannot: where one is a single member, say.
//       static char16_t* writeRanges(char16_t* out, const std::uint32_t* changes);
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
#include <type_traits>

namespace Omniums::detail::texts {

/// What follows a number: ", " in the member list, "," after an item of the constructor text, ".."
/// after the first number of a range.
struct Separator {
    char16_t units[2]; // both stored at once, the second cut off where length is 1
    unsigned length;
};
inline constexpr Separator listSeparator{{u',', u' '}, 2};
inline constexpr Separator itemSeparator{{u',', u'\0'}, 1};
inline constexpr Separator rangeMark{{u'.', u'.'}, 2};

/// Writes n and separator; up to decimalSlack units past them may be written.
OMNIUMS_ALWAYS_INLINE char16_t* writeOne(char16_t* out, std::uint32_t n, Separator separator) {
    out = writeDecimalWide(out, n);
    std::memcpy(out, separator.units, sizeof separator.units);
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

/// Kernels::writeNumbers.
template <class Way>
OMNIUMS_ALWAYS_INLINE char16_t* writeNumbers(const std::uint32_t* numbers, std::size_t count,
                                             Separation separation, char16_t* out) {
    // Each separation a constant of its own writer.
    if (separation == Separation::list)
        return writeAscending<Way>(out, numbers, count, listSeparator);
    return writeAscending<Way>(out, numbers, count, itemSeparator);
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

// ---- The words to walk ---------------------------------------------------------------------

/// The place of the lowest bit of bits, or any number where it has none: a bit scan without the
/// check for an empty word, for decoders that write past what they keep.
OMNIUMS_ALWAYS_INLINE std::uint32_t lowestOrAny(std::uint64_t bits) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // A processor without the instruction reads it as the older bit scan, which finds the same
    // place for any word but an empty one. In place: no wait on what the register held before.
    std::uint64_t place = bits;
    __asm__("tzcnt %0, %0" : "+r"(place));
    return static_cast<std::uint32_t>(place);
#else
    return static_cast<std::uint32_t>(std::countr_zero(bits | std::uint64_t{1} << 63));
#endif
}

/// Appends base + k for every bit k of bits at out; returns the end. The first few are written
/// whatever the word holds, so that a word of fewer costs no branch; up to few - 1 past the end.
/// With bare, by lowestOrAny: faster in the walk over the runs, slower in that over the words with
/// members, where the compiler then keeps fewer of the steps apart.
template <unsigned few, bool bare = false>
OMNIUMS_ALWAYS_INLINE std::uint32_t* decodeBits(std::uint32_t* out, std::uint32_t base,
                                                std::uint64_t bits) {
    const auto count = static_cast<unsigned>(std::popcount(bits));
    for (unsigned k = 0; k < few; ++k) {
        out[k] =
            base + (bare ? lowestOrAny(bits) : static_cast<std::uint32_t>(std::countr_zero(bits)));
        bits &= bits - 1;
        hideValue(bits);
    }
    if (count <= few) [[likely]]
        return out + count;
    out += few;
    for (; bits != 0; bits &= bits - 1)
        *out++ = base + static_cast<std::uint32_t>(std::countr_zero(bits));
    return out;
}

/// Word indices gathered from the map before their words are visited: one loop over many, so
/// that its end is mispredicted seldom.
inline constexpr std::size_t indicesAtOnce = 64;

/// Calls visit(index, word) for the words of the set's whole lines that wordsOf marks, ascending,
/// then for every word after the last whole line; done() after each 64 at most. wordsOf(from,
/// count) gives the words to visit among the whole lines [from, from + count), count <= 8: bit k
/// for word 8 from + k. A done() that returns false ends the walk.
template <class WordsOf, class Visit, class Done>
OMNIUMS_ALWAYS_INLINE void forEachMarkedWord(const std::uint8_t* bytes, std::size_t length,
                                             WordsOf&& wordsOf, Visit&& visit, Done&& done) {
    const auto goOn = [&done] {
        if constexpr (std::is_same_v<decltype(done()), bool>)
            return done();
        else
            return done(), true;
    };
    const std::size_t wholeLines = length / 64;
    const std::size_t words = (length + 7) / 8;
    std::uint32_t indices[indicesAtOnce + 64 + 4];
    std::uint32_t* end = indices;
    const auto visitIndices = [&] {
        for (const std::uint32_t* at = indices; at != end;) {
            const std::uint32_t* const stop = end - at > 64 ? at + 64 : end;
            for (; at != stop; ++at)
                visit(*at, wholeWord(bytes, *at));
            if (!goOn())
                return false;
        }
        end = indices;
        return true;
    };
    for (std::size_t line = 0; line < wholeLines; line += 8) {
        const std::size_t count = wholeLines - line < 8 ? wholeLines - line : 8;
        // A few words of each 64 in a sparse set.
        end = decodeBits<4>(end, static_cast<std::uint32_t>(line * 8), wordsOf(line, count));
        if (end - indices >= std::ptrdiff_t{indicesAtOnce} && !visitIndices())
            return;
    }
    if (!visitIndices())
        return;
    for (std::size_t w = wholeLines * 8; w < words; ++w)
        visit(static_cast<std::uint32_t>(w), memberWord(bytes, length, w));
    goOn();
}

/// The words that hold members among the whole lines [from, from + count), as a map tells them.
OMNIUMS_ALWAYS_INLINE std::uint64_t wordsWithMembers(const std::uint8_t* bytes, MemberMap map,
                                                     std::size_t from, std::size_t count) {
    if (map.bits == nullptr)
        return count == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * count)) - 1;
    if (!map.perLine) {
        const std::uint64_t held = mapBits(map.bits, from / 8);
        return count == 8 ? held : held & ((std::uint64_t{1} << (8 * count)) - 1);
    }
    // A bit for each line: the words of the lines it marks are tested.
    std::uint64_t held = 0;
    for (unsigned marked = map.bits[from / 8] & ((1u << count) - 1); marked != 0;
         marked &= marked - 1) {
        const unsigned k = lowest(marked);
        unsigned words = 0;
        for (unsigned w = 0; w < 8; ++w)
            words |= unsigned{loadWord(bytes + (from + k) * 64 + 8 * w) != 0} << w;
        held |= std::uint64_t{words} << (8 * k);
    }
    return held;
}

/// Asks for the lines with members among the eight from line from, as a map tells them: in a
/// sparse set far larger than the cache they lie far apart, and the processor would not fetch
/// them in time. Lines without members stand in for the first, so that no branch is taken on them.
OMNIUMS_ALWAYS_INLINE void prefetchMarked(const std::uint8_t* bytes, MemberMap map,
                                          std::size_t from) {
    const std::uint64_t lines =
        map.perLine ? std::uint64_t{map.bits[from / 8]} : mapBits(map.bits, from / 8);
    for (unsigned k = 0; k < 8; ++k) {
        const bool marked =
            map.perLine ? ((lines >> k) & 1) != 0 : ((lines >> (8 * k)) & 0xFF) != 0;
        __builtin_prefetch(bytes + (from + (marked ? k : 0)) * 64);
    }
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
    const bool farFromCache = map.bits != nullptr && length > lastLevelCacheBytes() / 4;
    constexpr std::size_t ahead = 16 * 8; // lines
    const std::size_t wholeLines = length / 64;
    forEachMarkedWord(
        bytes, length,
        [&](std::size_t from, std::size_t count) {
            if (farFromCache && from + ahead + 8 <= wholeLines)
                prefetchMarked(bytes, map, from + ahead);
            return wordsWithMembers(bytes, map, from, count);
        },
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

/// Appends base + k for every bit k of a word that holds one: the first without a branch, the
/// rest (in a sparse set, seldom any) in a loop. A word without members adds nothing.
OMNIUMS_ALWAYS_INLINE std::uint32_t* decodeWord(std::uint32_t* out, std::uint32_t base,
                                                std::uint64_t bits) {
    out[0] = base + static_cast<std::uint32_t>(std::countr_zero(bits));
    out += bits != 0 ? 1 : 0;
    for (bits &= bits - 1; bits != 0; bits &= bits - 1)
        *out++ = base + static_cast<std::uint32_t>(std::countr_zero(bits));
    return out;
}

/// Words with members of eight lines at most, on average, for decodeLines to gather the next
/// chunk's by Way::fewIndices.
inline constexpr std::size_t fewHeldWords = 6;

/// Kernels::decodeLines. The words with members of 64 lines are gathered first, eight lines at a
/// time, then decoded in one loop over them all, which ends mispredicted once.
template <class Way>
OMNIUMS_ALWAYS_INLINE std::size_t decodeLines(const std::uint8_t* bytes, std::size_t from,
                                              std::size_t to, std::uint32_t*& out,
                                              const std::uint32_t* end, std::uint64_t& needed) {
    constexpr std::size_t chunk = 64; // lines
    std::uint32_t indices[chunk * 8 + 16];
    bool few = true; // in the chunk before
    for (std::size_t start = from; start < to; start += chunk) {
        const std::size_t stop = to - start < chunk ? to : start + chunk;
        std::uint32_t* last = indices;
        std::size_t line = start;
        if (few)
            for (; line + 8 <= stop; line += 8)
                last = Way::fewIndices(last, static_cast<std::uint32_t>(line * 8),
                                       Way::heldWords(bytes, line));
        else
            for (; line + 8 <= stop; line += 8)
                last = Way::indices(last, static_cast<std::uint32_t>(line * 8),
                                    Way::heldWords(bytes, line));
        few = static_cast<std::size_t>(last - indices) <= fewHeldWords * (chunk / 8);
        for (; line < stop; ++line)
            for (unsigned k = 0; k < 8; ++k)
                if (wholeWord(bytes, line * 8 + k) != 0)
                    *last++ = static_cast<std::uint32_t>(line * 8 + k);
        // The members are counted only where the words could hold more than the room.
        const auto room = static_cast<std::size_t>(end - out);
        if (static_cast<std::size_t>(last - indices) * 64 > room) {
            std::uint64_t members = 0;
            for (const std::uint32_t* at = indices; at != last; ++at)
                members += static_cast<std::uint64_t>(std::popcount(wholeWord(bytes, *at)));
            if (members > room) {
                needed = members;
                return start;
            }
        }
        for (const std::uint32_t* at = indices; at != last; ++at)
            out = decodeWord(out, *at * 64, wholeWord(bytes, *at));
    }
    needed = 0;
    return to;
}

// ---- Runs ------------------------------------------------------------------------------------

/// Appends the changes of word index of the set, whole, with a whole word before it: its bits that
/// differ from the bit below (for bit 0, the last bit of the word before). Where the words hold one
/// change each (alone), a word's second change costs no steps.
template <bool alone>
OMNIUMS_ALWAYS_INLINE std::uint32_t* decodeChangesOf(std::uint32_t* out, const std::uint8_t* bytes,
                                                     std::uint32_t index) {
    const std::uint64_t word = wholeWord(bytes, index);
    const std::uint64_t changes = word ^ (word * 2 + (wholeWord(bytes, index - 1) >> 63));
    return alone ? decodeBits<1, true>(out, index * 64, changes)
                 : decodeBits<2, true>(out, index * 64, changes);
}

/// Decodes, ascending, the numbers where the set's membership changes into out: each run's first,
/// then the number just past its last (where the last run goes on to the end of the set's last
/// word, its end is not among them). A word's changes cost one decode and no state. The words
/// where runs start or end are found eight lines at a time as the walk reaches them, so that they
/// are read while they are in the cache, and visited 64 at a time, so that the loop over them ends
/// mispredicted seldom. After each 64 at most, next(end, room) takes the changes so far and
/// returns where the next go, with room for room of them (changesOfABatch, but for the last),
/// or null to end the walk. Returns the end of the changes, or null where next ended the walk.
///
/// Where the words of a batch held one change each, as in a set of long runs and gaps, the next
/// batch decodes each word's first change without the second's steps.
template <class Way, class Next>
OMNIUMS_ALWAYS_INLINE std::uint32_t* decodeChanges(const std::uint8_t* bytes, std::size_t length,
                                                   std::uint32_t* out, Next&& next) {
    const std::size_t wholeLines = length / 64;
    const std::size_t words = (length + 7) / 8;
    std::uint32_t indices[indicesAtOnce + 64 + 4];
    std::uint32_t* end = indices;
    bool alone = false;
    // Room for the changes of the words after the whole lines, 64 each at most, and decodeBits'.
    const std::size_t tailRoom = (words - wholeLines * 8) * 64 + 4;
    const auto visitIndices = [&](bool last) OMNIUMS_INLINE_LAMBDA {
        for (const std::uint32_t* at = indices; at != end;) {
            const std::uint32_t* const stop = end - at > 64 ? at + 64 : end;
            std::uint32_t* const from = out;
            const auto visited = static_cast<std::size_t>(stop - at);
            if (alone)
                for (; at != stop; ++at)
                    out = decodeChangesOf<true>(out, bytes, *at);
            else
                for (; at != stop; ++at)
                    out = decodeChangesOf<false>(out, bytes, *at);
            alone = static_cast<std::size_t>(out - from) <= visited + visited / 8;
            if ((out = next(out, last && stop == end ? tailRoom : changesOfABatch)) == nullptr)
                return false;
        }
        end = indices;
        return true;
    };
    std::size_t line = 0;
    if (wholeLines != 0) { // the set's first word, with none before it, decoded at once
        std::uint64_t marked = Way::runEdges(bytes, 0, wholeLines < 8 ? wholeLines : 8);
        if ((marked & 1) != 0) {
            const std::uint64_t first = wholeWord(bytes, 0);
            out = decodeBits<2>(out, 0, first ^ first * 2);
            marked &= marked - 1;
        }
        end = decodeBits<4, true>(end, 0, marked);
        line = 8;
    }
    for (; line < wholeLines; line += 8) {
        const std::size_t count = wholeLines - line < 8 ? wholeLines - line : 8;
        end = decodeBits<4, true>(end, static_cast<std::uint32_t>(line * 8),
                                  Way::runEdges(bytes, line, count));
        if (end - indices >= std::ptrdiff_t{indicesAtOnce} && !visitIndices(false))
            return nullptr;
    }
    if (!visitIndices(true))
        return nullptr;
    // The words after the whole lines, the last perhaps partial.
    for (std::size_t w = wholeLines * 8; w < words; ++w) {
        const std::uint64_t word = memberWord(bytes, length, w);
        const std::uint64_t before = w == 0 ? 0 : wholeWord(bytes, w - 1);
        out = decodeBits<2>(out, static_cast<std::uint32_t>(w * 64),
                            word ^ (word * 2 + (before >> 63)));
    }
    return out;
}

/// Ends the changes of a whole walk at end: a run still open goes on to the end of the set's last
/// word.
OMNIUMS_ALWAYS_INLINE std::uint32_t* closeChanges(std::uint32_t* begin, std::uint32_t* end,
                                                  std::size_t length) {
    if ((end - begin) % 2 != 0)
        *end++ = static_cast<std::uint32_t>((length + 7) / 8 * 64);
    return end;
}

/// Moves the first of a run still open among the changes [begin, end) to begin; returns the end of
/// what is left.
OMNIUMS_ALWAYS_INLINE std::uint32_t* keepOpenRun(std::uint32_t* begin, std::uint32_t* end) {
    if ((end - begin) % 2 == 0)
        return begin;
    *begin = end[-1];
    return begin + 1;
}

/// Writes one item of the constructor text and the comma after it.
OMNIUMS_ALWAYS_INLINE char16_t* writeItem(char16_t* out, std::uint32_t first, std::uint32_t last) {
    out = writeDecimalWide(out, first);
    if (last != first) {
        std::memcpy(out, rangeMark.units, sizeof rangeMark.units);
        out = writeDecimalWide(out + 2, last);
    }
    *out++ = u',';
    return out;
}

/// Writes the items of count runs given by their changes, every first and last of digits digits:
/// each item's numbers and punctuation stored whatever it is, the comma and the next item placed
/// by whether it is a range, so that a mix of ranges and single members costs no branch. Up to
/// 2 digits + 10 units past the end may be written.
template <std::size_t count>
OMNIUMS_ALWAYS_INLINE char16_t* writeMixedItems(char16_t* out, const std::uint32_t* changes,
                                                unsigned digits) {
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t first = changes[2 * k];
        const std::uint32_t last = changes[2 * k + 1] - 1;
        writeDecimalWide(out, first, digits);
        std::memcpy(out + digits, rangeMark.units, sizeof rangeMark.units);
        writeDecimalWide(out + digits + 2, last, digits);
        const unsigned length = last != first ? 2 * digits + 2 : digits;
        out[length] = u',';
        out += length + 1;
    }
    return out;
}

/// How many of count runs given by their changes are single members, counted without a branch for
/// each.
template <std::size_t count>
OMNIUMS_ALWAYS_INLINE unsigned singlesOf(const std::uint32_t* changes) {
    unsigned singles = 0;
    for (std::size_t k = 0; k < count; ++k)
        singles += isSingle(changes + 2 * k) ? 1u : 0u;
    return singles;
}

/// Writes the items of runs given by their changes: batches of ranges by Way::writeRanges,
/// stretches of single members as a list of numbers, the rest a batch at a time one by one.
template <class Way>
OMNIUMS_ALWAYS_INLINE char16_t* writeItems(char16_t* out, const std::uint32_t* changes,
                                           std::size_t runs) {
    constexpr std::size_t batch = Way::rangeBatch;
    std::size_t i = 0;
    while (i < runs) {
        const std::uint32_t* const at = changes + 2 * i;
        if (runs - i >= batch) {
            if (char16_t* const written = Way::writeRanges(out, at)) {
                out = written;
                i += batch;
                continue;
            }
            if (singlesOf<batch>(at) == batch) {
                // Their firsts gathered, a few batches at a time, and written as a list.
                constexpr std::size_t most = (64 + batch - 1) / batch * batch;
                std::uint32_t firsts[most];
                std::size_t count = 0;
                do {
                    for (std::size_t k = 0; k < batch; ++k)
                        firsts[count + k] = changes[2 * (i + k)];
                    count += batch;
                    i += batch;
                } while (count < most && runs - i >= batch &&
                         singlesOf<batch>(changes + 2 * i) == batch);
                out = writeAscending<Way>(out, firsts, count, itemSeparator);
                continue;
            }
        }
        // A batch of ranges and single members mixed, or the last few runs: one by one.
        const std::size_t end = runs - i < batch ? runs : i + batch;
        if (end - i == batch && at[2 * batch - 1] <= bandEnd(decimalDigits(at[0]))) {
            out = writeMixedItems<batch>(out, at, decimalDigits(at[0]));
            i = end;
        }
        for (; i < end; ++i)
            out = writeItem(out, changes[2 * i], changes[2 * i + 1] - 1);
    }
    return out;
}

/// Kernels::writeMemberRuns: the members up to each run among them as a list of numbers.
template <class Way>
OMNIUMS_ALWAYS_INLINE char16_t* writeMemberRuns(const std::uint32_t* members, std::size_t count,
                                                const std::uint32_t* among, std::size_t runs,
                                                char16_t* out) {
    std::size_t i = 0;
    for (std::size_t r = 0;; ++r) {
        const std::size_t first = r < runs ? among[2 * r] : count;
        out = writeNumbers<Way>(members + i, first - i, Separation::items, out);
        if (r == runs)
            return out;
        i = among[2 * r + 1];
        out = writeItem(out, members[first], members[i++]);
    }
}

/// Writes the items of every run of the set, found by a walk over it.
template <class Way>
OMNIUMS_ALWAYS_INLINE char16_t* writeRuns(const std::uint8_t* bytes, std::size_t length,
                                          char16_t* out) {
    std::uint32_t changes[changesOfABatch + 1]; // a batch, after the first of a run still open
    const auto writeRunsOf = [&](std::uint32_t* end, std::size_t = 0) OMNIUMS_INLINE_LAMBDA {
        out = writeItems<Way>(out, changes, static_cast<std::size_t>(end - changes) / 2);
        return keepOpenRun(changes, end);
    };
    writeRunsOf(
        closeChanges(changes, decodeChanges<Way>(bytes, length, changes, writeRunsOf), length));
    return out;
}

/// Runs met before measureRuns may give up, and the numbers for each run beyond which it does.
inline constexpr std::uint64_t runsBeforeGivingUp = 4096;
inline constexpr std::uint64_t numbersForEachRun = 32;

/// Kernels::measureRuns. While the runs are kept, the changes are decoded straight into the run
/// list, and their characters counted once at the end; else into the list's own buffer, counted
/// batch by batch.
template <class Way>
OMNIUMS_ALWAYS_INLINE bool measureRuns(const std::uint8_t* bytes, std::size_t length, RunList& runs,
                                       std::uint64_t& chars, std::uint64_t& items) {
    chars = 0;
    items = 0;
    std::uint32_t* const buffer = runs.buffer();
    std::uint32_t* begin = runs.kept() ? runs.storage() : buffer; // the changes not counted yet
    // Counts the runs whose ends are known among the changes up to end, and keeps the first of a
    // run still open at the start of the buffer: returns where the next changes go.
    const auto count = [&](std::uint32_t* end) OMNIUMS_INLINE_LAMBDA {
        const auto complete = static_cast<std::size_t>(end - begin) / 2;
        chars += changesChars(begin, complete);
        items += complete;
        const bool open = (end - begin) % 2 != 0;
        if (open)
            buffer[0] = end[-1];
        begin = buffer;
        return buffer + (open ? 1 : 0);
    };
    std::uint32_t* const walked = decodeChanges<Way>(
        bytes, length, begin, [&](std::uint32_t* end, std::size_t room) OMNIUMS_INLINE_LAMBDA {
            const auto changes = static_cast<std::size_t>(end - begin);
            const auto met = items + std::uint64_t{changes} / 2;
            if (changes != 0 && met >= runsBeforeGivingUp && met * numbersForEachRun >= end[-1])
                return static_cast<std::uint32_t*>(nullptr); // many runs
            if (runs.kept())
                if (std::uint32_t* const list = runs.reserve(changes, room)) {
                    begin = list;
                    return list + changes;
                }
            return count(end);
        });
    if (walked == nullptr)
        return false;
    std::uint32_t* const last = closeChanges(begin, walked, length);
    if (runs.kept())
        runs.keep(static_cast<std::size_t>(last - begin) / 2);
    count(last);
    return true;
}

} // namespace Omniums::detail::texts

// The texts' entries of a path's kernel table, for the path's way of walking and writing (see the
// top of this file): lambdas, each compiled for the instructions in force where the table is
// written, with everything it calls inlined into it.
#define OMNIUMS_TEXT_KERNELS(Way)                                                                  \
    .measureRuns =                                                                                 \
        [](const std::uint8_t* bytes, std::size_t length, RunList& runs, std::uint64_t& chars,     \
           std::uint64_t& items) OMNIUMS_FLATTEN {                                                 \
            return texts::measureRuns<Way>(bytes, length, runs, chars, items);                     \
        },                                                                                         \
    .decodeLines =                                                                                 \
        [](const std::uint8_t* bytes, std::size_t from, std::size_t to, std::uint32_t*& out,       \
           const std::uint32_t* end, std::uint64_t& needed) OMNIUMS_FLATTEN {                      \
            return texts::decodeLines<Way>(bytes, from, to, out, end, needed);                     \
        },                                                                                         \
    .writeMembers =                                                                                \
        [](const std::uint8_t* bytes, std::size_t length, MemberMap map, char16_t* out)            \
            OMNIUMS_FLATTEN { return texts::writeMembers<Way>(bytes, length, map, out); },         \
    .writeNumbers =                                                                                \
        [](const std::uint32_t* numbers, std::size_t count, Separation separation, char16_t* out)  \
            OMNIUMS_FLATTEN { return texts::writeNumbers<Way>(numbers, count, separation, out); }, \
    .writeRuns = [](const std::uint8_t* bytes, std::size_t length, char16_t* out)                  \
                     OMNIUMS_FLATTEN { return texts::writeRuns<Way>(bytes, length, out); },        \
    .writeRunList = [](const std::uint32_t* changes, std::size_t runs, char16_t* out)              \
                        OMNIUMS_FLATTEN { return texts::writeItems<Way>(out, changes, runs); },    \
    .writeMemberRuns = [](const std::uint32_t* members, std::size_t count,                         \
                          const std::uint32_t* among, std::size_t runs,                            \
                          char16_t* out) OMNIUMS_FLATTEN {                                         \
        return texts::writeMemberRuns<Way>(members, count, among, runs, out);                      \
    }
