// The member list and the set-constructor text.
//
// Both texts are sized exactly before they are written, from popcounts alone (per band of equal
// decimal length), then filled in one walk over the members (or runs) found with bit scans. The
// sizing pass also marks the set's 64-byte lines that hold members, so that the writing walk reads
// only those and passes empty stretches without a test for each step; the constructor text's
// sizing pass also keeps the runs while they are few, and then the set is not read again.
#include "Omniums.h"
#include "detail.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

// The writers' steps, inlined into each walk that calls them.
#if defined(__GNUC__) || defined(__clang__)
#define OMNIUMS_INLINED_STEP __attribute__((always_inline))
#else
#define OMNIUMS_INLINED_STEP
#endif

namespace Omniums {

namespace detail {

namespace {

/// Exact length of the member list of a set of length bytes, from its members per band of equal
/// decimal length. membersBefore(b) gives the members in the first b bytes; it is called with b
/// rising, so that it can count on from where it stopped.
template <class MembersBefore>
std::uint64_t membersTextLengthByBands(const std::uint8_t* bytes, std::size_t length,
                                       MembersBefore membersBefore) {
    const std::uint64_t capacity = std::uint64_t{length} * 8;
    std::uint64_t total = 0;
    std::uint64_t chars = 0;
    std::uint64_t bandStart = 0; // numbers below it are counted
    for (unsigned digits = 1; bandStart < capacity; ++digits) {
        std::uint64_t bandEnd = 1;
        for (unsigned i = 0; i < digits; ++i)
            bandEnd *= 10;
        if (bandEnd > capacity)
            bandEnd = capacity;
        const std::size_t whole = static_cast<std::size_t>(bandEnd / 8);
        std::uint64_t below = membersBefore(whole);
        if (bandEnd % 8 != 0)
            below += static_cast<std::uint64_t>(
                std::popcount(static_cast<unsigned>(bytes[whole] & ((1u << (bandEnd % 8)) - 1))));
        chars += (below - total) * (digits + 2);
        total = below;
        bandStart = bandEnd;
    }
    return total == 0 ? 0 : chars - 2;
}

/// membersTextLength without a map of lines.
std::uint64_t membersTextLengthByBytes(const std::uint8_t* bytes, std::size_t length) {
    std::size_t countedBytes = 0;
    std::uint64_t countedMembers = 0; // members in the first countedBytes bytes
    return membersTextLengthByBands(bytes, length, [&](std::size_t whole) {
        countedMembers += popcountBytes(bytes + countedBytes, whole - countedBytes);
        countedBytes = whole;
        return countedMembers;
    });
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define OMNIUMS_X86_PATHS 1
#define OMNIUMS_INLINE_EVERYWHERE __attribute__((always_inline)) inline

bool hasAvx512Popcount() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") != 0 &&
               __builtin_cpu_supports("avx512vpopcntdq") != 0;
    }();
    return has;
}
#else
#define OMNIUMS_INLINE_EVERYWHERE inline
#endif

/// Memory of the calling thread for one kind of working data of the texts, kept from call to
/// call at the largest size asked for: fresh pages cost the kernel a fault each, which for a set
/// of few runs costs more than the rest of the writing.
template <class T, int kind>
T* scratch(std::size_t count) {
    struct Block {
        std::unique_ptr<T[]> items;
        std::size_t count = 0;
    };
    thread_local Block block;
    if (block.count < count) {
        block.items.reset();
        block.count = 0;
        block.items.reset(new (std::nothrow) T[count]);
        if (block.items == nullptr)
            return nullptr;
        block.count = count;
    }
    return block.items.get();
}

/// A map of a set's 64-byte lines, zeroed: bit j % 64 of word j / 64 stands for the bytes
/// [64 j, 64 j + 64). Small maps live on the stack, large ones in the thread's scratch memory;
/// get() is null when that cannot be had.
class LineMap {
public:
    explicit LineMap(std::size_t length) {
        const std::size_t count = ((length + 7) / 8 + 511) / 512;
        if (count <= std::size(local_)) {
            std::fill_n(local_, count, std::uint64_t{0});
            words_ = local_;
        } else {
            words_ = scratch<std::uint64_t, 0>(count);
            if (words_ != nullptr)
                std::fill_n(words_, count, std::uint64_t{0});
        }
    }
    LineMap(const LineMap&) = delete;
    LineMap& operator=(const LineMap&) = delete;

    std::uint64_t* get() const { return words_; }

private:
    std::uint64_t local_[32]; // sets up to 128 KiB
    std::uint64_t* words_ = nullptr;
};

inline void markLine(std::uint64_t* lines, std::size_t line) {
    lines[line / 64] |= std::uint64_t{1} << (line % 64);
}

/// How far ahead of the bytes they read the AVX-512 passes ask for the set's bytes: the processor's
/// own fetching stops at the end of each page.
constexpr std::size_t aheadBytes = 4096;

/// Members of the whole lines [from, to); each line that holds one is marked. Inlined into each
/// caller, so that std::popcount becomes the instruction where the caller is compiled for it.
OMNIUMS_INLINE_EVERYWHERE std::uint64_t countLinesWords(const std::uint8_t* bytes, std::size_t from,
                                                        std::size_t to, std::uint64_t* lines) {
    std::uint64_t total = 0;
    std::uint64_t marks = 0;
    for (std::size_t j = from; j < to; ++j) {
        const std::uint8_t* at = bytes + j * 64;
        std::uint64_t w[8];
        for (std::size_t k = 0; k < 8; ++k)
            w[k] = loadWord(at + 8 * k);
        // Summed as a tree, so that only one addition a line waits for the one before.
        const auto count = [](std::uint64_t word) {
            return static_cast<std::uint64_t>(std::popcount(word));
        };
        total += ((count(w[0]) + count(w[1])) + (count(w[2]) + count(w[3]))) +
                 ((count(w[4]) + count(w[5])) + (count(w[6]) + count(w[7])));
        const std::uint64_t any = (w[0] | w[1]) | (w[2] | w[3]) | (w[4] | w[5]) | (w[6] | w[7]);
        marks |= std::uint64_t{any != 0} << (j % 64);
        if (j % 64 == 63) {
            lines[j / 64] |= marks;
            marks = 0;
        }
    }
    if (marks != 0)
        lines[(to - 1) / 64] |= marks;
    return total;
}

std::uint64_t countLinesPortable(const std::uint8_t* bytes, std::size_t from, std::size_t to,
                                 std::uint64_t* lines) {
    return countLinesWords(bytes, from, to, lines);
}

#ifdef OMNIUMS_X86_PATHS
__attribute__((target("popcnt"))) std::uint64_t countLinesInstruction(const std::uint8_t* bytes,
                                                                      std::size_t from,
                                                                      std::size_t to,
                                                                      std::uint64_t* lines) {
    return countLinesWords(bytes, from, to, lines);
}

// GCC 12's AVX-512 headers start some intrinsics from an undefined value and warn about it.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
/// countLinesWords a line a step.
__attribute__((target("avx512f,avx512vpopcntdq"))) std::uint64_t
countLinesAvx512(const std::uint8_t* bytes, std::size_t from, std::size_t to,
                 std::uint64_t* lines) {
    __m512i sums = _mm512_setzero_si512();
    std::uint64_t marks = 0;
    for (std::size_t j = from; j < to; ++j) {
        if (j + aheadBytes / 64 < to)
            _mm_prefetch(reinterpret_cast<const char*>(bytes + j * 64 + aheadBytes), _MM_HINT_T0);
        const __m512i line = _mm512_loadu_si512(bytes + j * 64);
        sums = _mm512_add_epi64(sums, _mm512_popcnt_epi64(line));
        marks |= std::uint64_t{_mm512_test_epi64_mask(line, line) != 0} << (j % 64);
        if (j % 64 == 63) {
            lines[j / 64] |= marks;
            marks = 0;
        }
    }
    if (marks != 0)
        lines[(to - 1) / 64] |= marks;
    return static_cast<std::uint64_t>(_mm512_reduce_add_epi64(sums));
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

std::uint64_t countLines(const std::uint8_t* bytes, std::size_t from, std::size_t to,
                         std::uint64_t* lines) {
#ifdef OMNIUMS_X86_PATHS
    if (hasAvx512Popcount())
        return countLinesAvx512(bytes, from, to, lines);
    if (popcountPathAvailable(PopcountPath::instruction))
        return countLinesInstruction(bytes, from, to, lines);
#endif
    return countLinesPortable(bytes, from, to, lines);
}

/// membersTextLength, marking in lines (where given) every whole line of the set that holds a
/// member.
std::uint64_t membersTextLengthMarking(const std::uint8_t* bytes, std::size_t length,
                                       std::uint64_t* lines) {
    if (lines == nullptr)
        return membersTextLengthByBytes(bytes, length);
    std::size_t countedLines = 0;
    std::uint64_t countedMembers = 0; // members in the first countedLines lines
    return membersTextLengthByBands(bytes, length, [&](std::size_t whole) {
        const std::size_t line = whole / 64;
        countedMembers += countLines(bytes, countedLines, line, lines);
        countedLines = line;
        return countedMembers + popcountBytes(bytes + line * 64, whole - line * 64);
    });
}

/// The runs that the constructor text's sizing pass meets, kept while they fit in a small
/// buffer, so that the writing walk need not read the set again: where few runs lie far apart,
/// that read would cost a trip to memory for each. Their first members in firsts(), their last in
/// lasts(), ascending.
class RunList {
public:
    /// For a set of length bytes: runs far apart are kept, a dense set's runs are given up early.
    explicit RunList(std::size_t length)
        : capacityBits_(std::uint64_t{length} * 8),
          limit_(std::clamp<std::size_t>(length / 64, std::size(localFirsts_), maxRuns)) {}
    RunList(const RunList&) = delete;
    RunList& operator=(const RunList&) = delete;

    /// Whether every run met so far is kept.
    bool kept() const { return kept_; }
    std::size_t size() const { return firstCount_; }
    const std::uint32_t* firsts() const { return firsts_; }
    const std::uint32_t* lasts() const { return lasts_; }

    /// Keeps the runs that start and end at the bits of starts and ends, in the word of numbers
    /// from base.
    void add(std::uint64_t base, std::uint64_t starts, std::uint64_t ends) {
        if (!kept_)
            return;
        if (capacity_ - std::max(firstCount_, lastCount_) < 64 && !grow(base))
            return;
        for (; starts != 0; starts &= starts - 1)
            firsts_[firstCount_++] =
                static_cast<std::uint32_t>(base + static_cast<unsigned>(std::countr_zero(starts)));
        for (; ends != 0; ends &= ends - 1)
            lasts_[lastCount_++] =
                static_cast<std::uint32_t>(base + static_cast<unsigned>(std::countr_zero(ends)));
    }

    void addRun(std::uint64_t first, std::uint64_t last) {
        if (!kept_)
            return;
        if (capacity_ == firstCount_ && !grow(first))
            return;
        firsts_[firstCount_++] = static_cast<std::uint32_t>(first);
        lasts_[lastCount_++] = static_cast<std::uint32_t>(last);
    }

    /// Forgets the runs kept, to meet them again from the start.
    void clear() { firstCount_ = lastCount_ = 0; }

private:
    /// Runs kept at most: two buffers of 512 KiB, small beside the set and the text (and each below
    /// the sizes that are weighed before they are allocated).
    static constexpr std::size_t maxRuns = std::size_t{1} << 17;

    /// More room, where the runs met below the number reached, spread over the whole set, would
    /// still fit.
    bool grow(std::uint64_t reached) {
        // Straight to the most that is kept: the buffers are the thread's, kept from call to call.
        const std::size_t wanted = limit_;
        const bool fits = reached != 0 && wanted > capacity_ &&
                          std::uint64_t{firstCount_} * capacityBits_ / reached <= limit_;
        std::uint32_t* const firsts = fits ? scratch<std::uint32_t, 1>(wanted) : nullptr;
        std::uint32_t* const lasts =
            firsts != nullptr ? scratch<std::uint32_t, 2>(wanted) : nullptr;
        if (lasts == nullptr) {
            kept_ = false;
            firstCount_ = lastCount_ = capacity_ = 0;
            return false;
        }
        std::copy_n(firsts_, firstCount_, firsts);
        std::copy_n(lasts_, lastCount_, lasts);
        firsts_ = firsts;
        lasts_ = lasts;
        capacity_ = wanted;
        return true;
    }

    std::uint32_t localFirsts_[128];
    std::uint32_t localLasts_[128];
    std::uint32_t* firsts_ = localFirsts_;
    std::uint32_t* lasts_ = localLasts_;
    std::size_t capacity_ = std::size(localFirsts_);
    std::size_t firstCount_ = 0;
    std::size_t lastCount_ = 0;
    std::uint64_t capacityBits_;
    std::size_t limit_;
    bool kept_ = true;
};

/// Run starts and ends of runs of two or more, counted over a span of numbers.
struct RunTally {
    std::uint64_t starts = 0;
    std::uint64_t longEnds = 0;
};

/// Counts the starts and long-run ends among the bits of mask in word i, given the words
/// before and after it; keeps its runs in runs while that keeps them.
inline void tallyWord(RunTally& tally, std::size_t i, std::uint64_t word, std::uint64_t before,
                      std::uint64_t after, std::uint64_t mask, RunList* runs) {
    const std::uint64_t previous = (word << 1) | (before >> 63); // bit k: member k - 1
    const std::uint64_t next = (word >> 1) | (after << 63);      // bit k: member k + 1
    tally.starts += static_cast<std::uint64_t>(std::popcount(word & ~previous & mask));
    tally.longEnds += static_cast<std::uint64_t>(std::popcount(word & previous & ~next & mask));
    if (runs != nullptr && runs->kept())
        runs->add(std::uint64_t{i} * 64, word & ~previous & mask, word & ~next & mask);
}

#ifdef OMNIUMS_X86_PATHS
// GCC 12's AVX-512 headers start some intrinsics from an undefined value and warn about it.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

/// The sums of tallyAvx512, the last eight words it counted, and whether it keeps runs.
struct Avx512Tally {
    __m512i starts;
    __m512i longEnds;
    __m512i before; // its last lane: the word before the next step's
    bool keep;
};

/// One step of tallyAvx512: the eight words from i, given the eight after them; returns the mask
/// of those that hold members. Without a branch on the words, which a sparse set would mispredict.
__attribute__((target("avx512f,avx512vpopcntdq"), always_inline)) inline __mmask8
tallyLine(Avx512Tally& t, const __m512i& word, const __m512i& following, std::size_t i,
          RunList* runs) {
    // Word k's neighbours: word k - 1 (the last of before for k = 0), word k + 1.
    const __m512i previousWords = _mm512_alignr_epi64(word, t.before, 7);
    const __m512i nextWords = _mm512_alignr_epi64(following, word, 1);
    const __m512i previous =
        _mm512_or_si512(_mm512_slli_epi64(word, 1), _mm512_srli_epi64(previousWords, 63));
    const __m512i next =
        _mm512_or_si512(_mm512_srli_epi64(word, 1), _mm512_slli_epi64(nextWords, 63));
    const __m512i startBits = _mm512_andnot_si512(previous, word);
    t.starts = _mm512_add_epi64(t.starts, _mm512_popcnt_epi64(startBits));
    // word & previous & ~next
    t.longEnds = _mm512_add_epi64(
        t.longEnds, _mm512_popcnt_epi64(_mm512_ternarylogic_epi64(word, previous, next, 0x40)));
    const __mmask8 held = _mm512_test_epi64_mask(word, word);
    if (t.keep && held != 0) {
        const __m512i lastBits = _mm512_andnot_si512(next, word);
        const __m512i edges = _mm512_or_si512(startBits, lastBits);
        // Only the words where runs start or end, not those inside a run. Their lanes are moved
        // to the bottom instead of stored and read back: a wide store is not forwarded to narrow
        // loads.
        for (unsigned m = _mm512_test_epi64_mask(edges, edges); m != 0; m &= m - 1) {
            const auto k = static_cast<unsigned>(std::countr_zero(m));
            const __m512i lane = _mm512_set1_epi64(k);
            runs->add(std::uint64_t{i + k} * 64,
                      static_cast<std::uint64_t>(_mm_cvtsi128_si64(
                          _mm512_castsi512_si128(_mm512_permutexvar_epi64(lane, startBits)))),
                      static_cast<std::uint64_t>(_mm_cvtsi128_si64(
                          _mm512_castsi512_si128(_mm512_permutexvar_epi64(lane, lastBits)))));
        }
        t.keep = runs->kept();
    }
    t.before = word;
    return held;
}

/// tallyWords eight words (a line) a step, from a multiple of eight on; returns the first word
/// not counted. Four lines that are all empty are passed with one test: most are in a set of
/// few runs, and few are in a sparse set, so the test is seldom mispredicted.
__attribute__((target("avx512f,avx512vpopcntdq"))) std::size_t
tallyAvx512(const std::uint8_t* bytes, std::size_t from, std::size_t to, RunTally& tally,
            std::uint64_t* lines, RunList* runs) {
    Avx512Tally t{_mm512_setzero_si512(), _mm512_setzero_si512(),
                  _mm512_set1_epi64(static_cast<long long>(loadWord(bytes + (from - 1) * 8))),
                  runs != nullptr && runs->kept()};
    // (No lambdas here: they would not be compiled for AVX-512.)
    std::size_t i = from;
    // Single lines up to a multiple of four, so that the four of a step share a word of the map;
    // single lines again at the end.
    for (; i % 32 != 0 && i + 16 <= to + 1; i += 8)
        if (tallyLine(t, _mm512_loadu_si512(bytes + i * 8), _mm512_loadu_si512(bytes + (i + 8) * 8),
                      i, runs) != 0 &&
            lines != nullptr)
            markLine(lines, i / 8);
    for (; i + 40 <= to + 1; i += 32) {
        const std::uint8_t* at = bytes + i * 8;
        if (i + 32 + aheadBytes / 8 <= to)
            for (unsigned k = 0; k < 4; ++k)
                _mm_prefetch(reinterpret_cast<const char*>(at + aheadBytes + 64 * k), _MM_HINT_T0);
        const __m512i w0 = _mm512_loadu_si512(at);
        const __m512i w1 = _mm512_loadu_si512(at + 64);
        const __m512i w2 = _mm512_loadu_si512(at + 128);
        const __m512i w3 = _mm512_loadu_si512(at + 192);
        const __m512i any = _mm512_or_si512(_mm512_or_si512(w0, w1), _mm512_or_si512(w2, w3));
        if (_mm512_test_epi64_mask(any, any) == 0) {
            t.before = w3;
            continue;
        }
        const __m512i w4 = _mm512_loadu_si512(at + 256);
        unsigned held = unsigned{tallyLine(t, w0, w1, i, runs) != 0};
        held |= unsigned{tallyLine(t, w1, w2, i + 8, runs) != 0} << 1;
        held |= unsigned{tallyLine(t, w2, w3, i + 16, runs) != 0} << 2;
        held |= unsigned{tallyLine(t, w3, w4, i + 24, runs) != 0} << 3;
        if (lines != nullptr)
            lines[i / 512] |= std::uint64_t{held} << (i / 8 % 64);
    }
    for (; i + 16 <= to + 1; i += 8)
        if (tallyLine(t, _mm512_loadu_si512(bytes + i * 8), _mm512_loadu_si512(bytes + (i + 8) * 8),
                      i, runs) != 0 &&
            lines != nullptr)
            markLine(lines, i / 8);
    tally.starts += static_cast<std::uint64_t>(_mm512_reduce_add_epi64(t.starts));
    tally.longEnds += static_cast<std::uint64_t>(_mm512_reduce_add_epi64(t.longEnds));
    return i;
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

/// Tallies the whole words [from, to); both neighbours of each are whole words of the set. Marks
/// the line of each word that holds a member, where lines is given.
void tallyWords(const std::uint8_t* bytes, std::size_t from, std::size_t to, RunTally& tally,
                std::uint64_t* lines, RunList* runs) {
    std::uint64_t before = loadWord(bytes + (from - 1) * 8);
    const auto one = [&](std::size_t i) {
        const std::uint64_t word = loadWord(bytes + i * 8);
        if (word != 0) { // empty words add nothing; most are empty in a sparse set
            tallyWord(tally, i, word, before, loadWord(bytes + (i + 1) * 8), ~std::uint64_t{0},
                      runs);
            if (lines != nullptr)
                markLine(lines, i / 8);
        }
        before = word;
    };
#ifdef OMNIUMS_X86_PATHS
    if (to - from >= 24 && hasAvx512Popcount()) {
        for (; from % 8 != 0; ++from) // the steps go a line at a time
            one(from);
        from = tallyAvx512(bytes, from, to, tally, lines, runs);
        before = loadWord(bytes + (from - 1) * 8);
    }
#endif
    for (std::size_t i = from; i < to; ++i)
        one(i);
}

/// Run starts and long-run ends among the numbers [from, to), to <= 8 * length.
RunTally tallyRuns(const std::uint8_t* bytes, std::size_t length, std::uint64_t from,
                   std::uint64_t to, std::uint64_t* lines, RunList* runs) {
    RunTally tally;
    const std::size_t words = (length + 7) / 8;
    const std::size_t whole = length / 8;
    const auto partial = [&](std::size_t i) {
        const std::uint64_t start = std::uint64_t{i} * 64;
        const std::uint64_t low =
            start < from ? ~std::uint64_t{0} << (from - start) : ~std::uint64_t{0};
        const std::uint64_t high =
            start + 64 > to ? ~std::uint64_t{0} >> (start + 64 - to) : ~std::uint64_t{0};
        const std::uint64_t word = memberWord(bytes, length, i);
        tallyWord(tally, i, word, i == 0 ? 0 : memberWord(bytes, length, i - 1),
                  i + 1 < words ? memberWord(bytes, length, i + 1) : 0, low & high, runs);
        if (word != 0 && lines != nullptr)
            markLine(lines, i / 8);
    };
    std::size_t i = static_cast<std::size_t>(from / 64);
    const auto end = static_cast<std::size_t>((to + 63) / 64);
    // The words wholly inside the span with whole words on both sides go in bulk.
    const std::size_t bulkFrom =
        std::max<std::size_t>(static_cast<std::size_t>((from + 63) / 64), 1);
    const std::size_t bulkTo =
        std::min<std::size_t>(static_cast<std::size_t>(to / 64), whole == 0 ? 0 : whole - 1);
    if (std::endian::native == std::endian::little && bulkFrom < bulkTo) {
        for (; i < bulkFrom; ++i)
            partial(i);
        tallyWords(bytes, bulkFrom, bulkTo, tally, lines, runs);
        i = bulkTo;
    }
    for (; i < end; ++i)
        partial(i);
    return tally;
}

/// constructorTextLength, marking in lines (where given) at least every line where a run
/// starts, and keeping the runs in runs (where given) while they fit there.
std::uint64_t constructorTextLengthMarking(const std::uint8_t* bytes, std::size_t length,
                                           std::uint64_t* lines, RunList* runs) {
    {
        // Few runs: one walk over them costs less than counting every word. The walk gives up
        // after a handful.
        constexpr std::uint64_t walkedRuns = 64;
        std::uint64_t chars = 2; // the brackets
        std::uint64_t items = 0;
        forEachRun(bytes, length, [&](std::uint64_t first, std::uint64_t last) {
            ++items;
            chars += decimalDigits(static_cast<std::uint32_t>(first));
            if (last != first)
                chars += 2 + decimalDigits(static_cast<std::uint32_t>(last));
            if (lines != nullptr)
                markLine(lines, static_cast<std::size_t>(first / 512));
            if (runs != nullptr)
                runs->addRun(first, last);
            return items < walkedRuns;
        });
        if (items < walkedRuns)
            return items > 1 ? chars + items - 1 : chars; // commas
        if (runs != nullptr)
            runs->clear(); // met again by the count below
    }
    // Per band of equal decimal length: a run costs its first number and a comma, a run of two
    // or more also ".." and its last number. Counted with popcounts, without visiting runs.
    const std::uint64_t capacity = std::uint64_t{length} * 8;
    std::uint64_t chars = 2; // the brackets
    std::uint64_t items = 0;
    std::uint64_t bandStart = 0;
    std::uint64_t bandEnd = 10;
    for (unsigned digits = 1; bandStart < capacity; ++digits, bandEnd *= 10) {
        const std::uint64_t end = std::min(bandEnd, capacity);
        const RunTally tally = tallyRuns(bytes, length, bandStart, end, lines, runs);
        chars += tally.starts * (digits + 1) + tally.longEnds * (digits + 2);
        items += tally.starts;
        bandStart = end;
    }
    return items == 0 ? chars : chars - 1; // no comma after the last
}

} // namespace

std::uint64_t membersTextLength(const std::uint8_t* bytes, std::size_t length) {
    LineMap lines(length);
    return membersTextLengthMarking(bytes, length, lines.get());
}

std::uint64_t constructorTextLength(const std::uint8_t* bytes, std::size_t length) {
    LineMap lines(length);
    RunList runs(length);
    return constructorTextLengthMarking(bytes, length, lines.get(), &runs);
}

namespace {

/// forEachMember for little-endian machines, 32 bytes a step: a step without members costs one
/// test, and the words of a step that has some are picked without a test for each.
template <class Visit>
void forEachMemberByBlocks(const std::uint8_t* bytes, std::size_t length, Visit&& visit) {
    const std::size_t whole = length / 8;
    std::size_t w = 0;
    for (; w + 4 <= whole; w += 4) {
        const std::uint8_t* at = bytes + w * 8;
        const std::uint64_t words[4] = {loadWord(at), loadWord(at + 8), loadWord(at + 16),
                                        loadWord(at + 24)};
        if ((words[0] | words[1] | words[2] | words[3]) == 0)
            continue;
        unsigned held = unsigned{words[0] != 0} | unsigned{words[1] != 0} << 1 |
                        unsigned{words[2] != 0} << 2 | unsigned{words[3] != 0} << 3;
        do {
            const auto k = static_cast<unsigned>(std::countr_zero(held));
            held &= held - 1;
            const std::uint64_t base = (std::uint64_t{w} + k) * 64;
            std::uint64_t word = words[k];
            do {
                visit(base + static_cast<std::uint64_t>(std::countr_zero(word)));
                word &= word - 1;
            } while (word != 0);
        } while (held != 0);
    }
    const std::size_t words = (length + 7) / 8;
    for (; w < words; ++w)
        for (std::uint64_t word = memberWord(bytes, length, w); word != 0; word &= word - 1)
            visit(std::uint64_t{w} * 64 + static_cast<std::uint64_t>(std::countr_zero(word)));
}

/// forEachRun for little-endian machines, with the member words found as by
/// forEachMemberByBlocks.
template <class Visit>
void forEachRunByBlocks(const std::uint8_t* bytes, std::size_t length, Visit&& visit) {
    const std::size_t words = (length + 7) / 8;
    const std::size_t whole = length / 8;
    std::size_t w = 0;
    std::uint64_t word = words == 0 ? 0 : memberWord(bytes, length, 0);
    for (;;) {
        if (word == 0) {
            ++w;
            for (; w + 4 <= whole; w += 4) {
                const std::uint8_t* at = bytes + w * 8;
                const std::uint64_t a = loadWord(at), b = loadWord(at + 8);
                const std::uint64_t c = loadWord(at + 16), d = loadWord(at + 24);
                if ((a | b | c | d) != 0) {
                    const unsigned held = unsigned{a != 0} | unsigned{b != 0} << 1 |
                                          unsigned{c != 0} << 2 | unsigned{d != 0} << 3;
                    w += static_cast<std::size_t>(std::countr_zero(held));
                    word = memberWord(bytes, length, w);
                    break;
                }
            }
            while (word == 0) {
                if (w >= words)
                    return;
                word = memberWord(bytes, length, w);
                if (word == 0)
                    ++w;
            }
        }
        const auto startBit = std::countr_zero(word);
        const std::uint64_t first = std::uint64_t{w} * 64 + static_cast<std::uint64_t>(startBit);
        // Non-members at or above the run's first bit.
        std::uint64_t gaps = ~word & (~std::uint64_t{0} << startBit);
        while (gaps == 0) {
            if (++w >= words) {
                visit(first, std::uint64_t{w} * 64 - 1);
                return;
            }
            word = memberWord(bytes, length, w);
            gaps = ~word;
        }
        const auto endBit = std::countr_zero(gaps);
        visit(first, std::uint64_t{w} * 64 + static_cast<std::uint64_t>(endBit) - 1);
        word &= ~std::uint64_t{0} << endBit;
    }
}

/// The words of a set that hold members, ascending, found through a map of its lines: the words
/// of the marked whole lines, then those after the last whole line, read one by one.
class MarkedWords {
public:
    MarkedWords(const std::uint8_t* bytes, std::size_t length, const std::uint64_t* lines)
        : bytes_(bytes), length_(length), lines_(lines), wholeLines_(length / 64),
          mapWords_((wholeLines_ + 63) / 64), words_((length + 7) / 8), tail_(wholeLines_ * 8),
          bits_(mapWords_ == 0 ? 0 : lines[0]) {
        prefetchUpTo(0);
    }

    /// The next word with a member: its index in w, its bits in word; false after the last.
    bool next(std::size_t& w, std::uint64_t& word) {
        while (held_ == 0) {
            while (bits_ == 0) {
                if (++q_ >= mapWords_)
                    return nextInTail(w, word);
                bits_ = lines_[q_];
                prefetchUpTo(q_);
            }
            line_ = q_ * 64 + static_cast<std::size_t>(std::countr_zero(bits_));
            bits_ &= bits_ - 1;
            if (line_ >= wholeLines_) { // a mark of the last, partial line
                bits_ = 0;
                q_ = mapWords_;
                return nextInTail(w, word);
            }
            const std::uint8_t* at = bytes_ + line_ * 64;
            for (unsigned k = 0; k < 8; ++k)
                held_ |= unsigned{loadWord(at + 8 * k) != 0} << k;
        }
        w = line_ * 8 + static_cast<std::size_t>(std::countr_zero(held_));
        held_ &= held_ - 1;
        word = memberWord(bytes_, length_, w);
        return true;
    }

    /// Hands out no word up to w from now on (a run went on into the words after one handed out).
    void skipPast(std::size_t w) {
        const std::size_t after = w + 1;
        const std::size_t line = after / 8;
        if (line >= wholeLines_) {
            held_ = 0;
            bits_ = 0;
            q_ = mapWords_;
            tail_ = std::max(tail_, after);
            return;
        }
        if (line != line_) { // a line further on: its words are read whether marked or not
            line_ = line;
            held_ = 0;
            const std::uint8_t* at = bytes_ + line * 64;
            for (unsigned k = 0; k < 8; ++k)
                held_ |= unsigned{loadWord(at + 8 * k) != 0} << k;
            q_ = (line + 1) / 64;
            bits_ = q_ < mapWords_ ? lines_[q_] & (~std::uint64_t{0} << ((line + 1) % 64)) : 0;
            prefetchUpTo(q_);
        }
        held_ &= ~0u << (after % 8);
    }

private:
    /// Map words ahead of the walk whose lines are asked for before they are read: marked lines
    /// lie far apart where few are marked, and the processor would not fetch them in time.
    static constexpr std::size_t prefetchedWords = 8;

    /// Asks for the marked lines of the map's words up to q + prefetchedWords.
    void prefetchUpTo(std::size_t q) {
        const std::size_t end = std::min(q + prefetchedWords + 1, mapWords_);
        for (prefetched_ = std::max(prefetched_, q); prefetched_ < end; ++prefetched_) {
            for (std::uint64_t marks = lines_[prefetched_]; marks != 0; marks &= marks - 1) {
                const std::size_t line =
                    prefetched_ * 64 + static_cast<std::size_t>(std::countr_zero(marks));
                if (line < wholeLines_)
                    __builtin_prefetch(bytes_ + line * 64);
            }
        }
    }

    bool nextInTail(std::size_t& w, std::uint64_t& word) {
        while (tail_ < words_) {
            const std::size_t at = tail_++;
            word = memberWord(bytes_, length_, at);
            if (word != 0) {
                w = at;
                return true;
            }
        }
        return false;
    }

    const std::uint8_t* bytes_;
    std::size_t length_;
    const std::uint64_t* lines_;
    std::size_t wholeLines_;
    std::size_t mapWords_;
    std::size_t words_;
    std::size_t tail_;                   // the next word after the whole lines to read
    std::size_t q_ = 0;                  // the map's word that bits_ comes from
    std::uint64_t bits_;                 // marks of lines not yet read
    std::size_t line_ = ~std::size_t{0}; // the line held_ comes from
    unsigned held_ = 0;                  // its words with members not yet handed out
    std::size_t prefetched_ = 0;         // the first map word whose lines were not asked for
};

/// forEachMember over the lines that lines marks; every whole line with a member is marked.
template <class Visit>
void forEachMemberByLines(const std::uint8_t* bytes, std::size_t length, const std::uint64_t* lines,
                          Visit&& visit) {
    MarkedWords marked(bytes, length, lines);
    std::size_t w = 0;
    std::uint64_t word = 0;
    while (marked.next(w, word)) {
        const std::uint64_t base = std::uint64_t{w} * 64;
        do {
            visit(base + static_cast<std::uint64_t>(std::countr_zero(word)));
            word &= word - 1;
        } while (word != 0);
    }
}

/// forEachRun over the lines that lines marks; every line where a run starts is marked. The
/// words of a run that goes on past its first word are read in turn, marked or not.
template <class Visit>
void forEachRunByLines(const std::uint8_t* bytes, std::size_t length, const std::uint64_t* lines,
                       Visit&& visit) {
    const std::size_t words = (length + 7) / 8;
    MarkedWords marked(bytes, length, lines);
    std::size_t w = 0;
    std::uint64_t word = 0;
    while (marked.next(w, word)) {
        if ((word & (word << 1)) == 0 && (word >> 63) == 0) {
            // Lone members only, the last not at the word's end: each is a run of its own.
            const std::uint64_t base = std::uint64_t{w} * 64;
            do {
                const std::uint64_t n = base + static_cast<std::uint64_t>(std::countr_zero(word));
                visit(n, n);
                word &= word - 1;
            } while (word != 0);
            continue;
        }
        const std::size_t handed = w;
        do {
            const auto startBit = std::countr_zero(word);
            const std::uint64_t first =
                std::uint64_t{w} * 64 + static_cast<std::uint64_t>(startBit);
            // Non-members at or above the run's first bit.
            std::uint64_t gaps = ~word & (~std::uint64_t{0} << startBit);
            while (gaps == 0) {
                if (++w >= words) {
                    visit(first, std::uint64_t{w} * 64 - 1);
                    return;
                }
                word = memberWord(bytes, length, w);
                gaps = ~word;
            }
            const auto endBit = std::countr_zero(gaps);
            visit(first, std::uint64_t{w} * 64 + static_cast<std::uint64_t>(endBit) - 1);
            word &= ~std::uint64_t{0} << endBit;
        } while (word != 0);
        if (w != handed)
            marked.skipPast(w);
    }
}

} // namespace

char16_t* writeMemberList(const std::uint8_t* bytes, std::size_t length, const std::uint64_t* lines,
                          char16_t* out) {
    if constexpr (std::endian::native != std::endian::little) {
        forEachMember(bytes, length, [&out](std::uint64_t n) {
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
        const auto write = [&](std::uint64_t member) OMNIUMS_INLINED_STEP {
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
        };
        if (lines != nullptr)
            forEachMemberByLines(bytes, length, lines, write);
        else
            forEachMemberByBlocks(bytes, length, write);
        return out;
    }
}

} // namespace detail

namespace {

/// Texts shorter than this are written by the plain number writer.
constexpr std::size_t shortText = 256;

/// Whether a text of length units, with the writers' slack, fits in a string: a 32-bit machine's
/// strings hold fewer units than the texts of the largest sets have.
bool fitsAText(std::uint64_t length, const std::u16string& text) {
    return length <= text.max_size() - detail::decimalSlack;
}

/// Whether the writing walk goes by the map of lines: not where the text is long beside the set,
/// for then nearly every line holds members and the plain walk reads them with fewer tests.
bool walkByLines(std::size_t textLength, std::size_t setLength) {
    return textLength / 2 < setLength;
}

} // namespace

void OmniumMembersText(const TarrSet& S, std::u16string& text) {
    if (S.size() > detail::maxCapacityBytes || S.empty()) {
        text.clear();
        if (S.empty())
            throw RangeError(); // the scan bound 8 * L - 1 lies below zero
        throw OverflowError();
    }
    detail::LineMap lines(S.size());
    const std::uint64_t units = detail::membersTextLengthMarking(S.data(), S.size(), lines.get());
    if (!fitsAText(units, text)) {
        text.clear();
        throw std::bad_alloc();
    }
    const auto length = static_cast<std::size_t>(units);
    if (length < shortText) {
        // Few numbers: written one by one, exactly, without the word writer's setup.
        text.clear();
        text.resize(length);
        char16_t* out = text.data();
        bool first = true;
        detail::forEachMember(S.data(), S.size(), [&](std::uint64_t n) {
            if (!first) {
                *out++ = u',';
                *out++ = u' ';
            }
            first = false;
            out = detail::writeDecimal(out, static_cast<std::uint32_t>(n));
        });
        assert(out == text.data() + text.size());
        return;
    }
    // Numbers are written with slack past their ends, cut off at the end.
    const std::size_t room = length + detail::decimalSlack;
    if (room > text.capacity()) {
        text.clear();
        ensureMemoryFor(room * sizeof(char16_t));
        std::u16string().swap(text); // no copy of the old buffer on growth
    }
    text.resize(room); // the old units are overwritten, not cleared first
    char16_t* const end = detail::writeMemberList(
        S.data(), S.size(), walkByLines(length, S.size()) ? lines.get() : nullptr, text.data());
    assert(end == text.data() + length + 2);
    (void)end;
    text.resize(length);
}

void OmniumToConstructor(const TarrSet& S, std::u16string& text) {
    if (S.size() > detail::maxCapacityBytes)
        throw OverflowError();
    detail::LineMap lines(S.size());
    detail::RunList runs(S.size());
    const std::uint64_t units =
        detail::constructorTextLengthMarking(S.data(), S.size(), lines.get(), &runs);
    if (!fitsAText(units, text))
        throw std::bad_alloc();
    const auto length = static_cast<std::size_t>(units);
    const auto keptRuns = [&runs](auto&& visit) {
        for (std::size_t k = 0; k < runs.size(); ++k)
            visit(runs.firsts()[k], runs.lasts()[k]);
    };
    // Numbers are written with slack past their ends, cut off at the end.
    const std::size_t room = length + detail::decimalSlack;
    if (room > text.capacity())
        ensureMemoryFor(room * sizeof(char16_t));
    // Built aside when it outgrows text, so that text stays as it was if that fails.
    std::u16string fresh;
    std::u16string& target = room > text.capacity() ? fresh : text;
    target.resize(room); // the old units are overwritten, not cleared first
    char16_t* out = target.data();
    *out++ = u'[';
    if (length < shortText) {
        // Few numbers: written one by one, without the word writer's setup.
        bool first = true;
        const auto write = [&](std::uint64_t from, std::uint64_t to) OMNIUMS_INLINED_STEP {
            if (!first)
                *out++ = u',';
            first = false;
            out = detail::writeDecimal(out, static_cast<std::uint32_t>(from));
            if (to != from) {
                *out++ = u'.';
                *out++ = u'.';
                out = detail::writeDecimal(out, static_cast<std::uint32_t>(to));
            }
        };
        if (runs.kept())
            keptRuns(write);
        else
            detail::forEachRun(S.data(), S.size(), write);
        *out++ = u']';
        assert(out == target.data() + length);
        target.resize(length);
        if (&target == &fresh)
            text = std::move(fresh);
        return;
    }
    const std::uint32_t dots = u'.' | std::uint32_t{u'.'} << 16;
    const auto write = [&](std::uint64_t from, std::uint64_t to) OMNIUMS_INLINED_STEP {
        out = detail::writeDecimalWide(out, static_cast<std::uint32_t>(from));
        if (to != from) {
            std::memcpy(out, &dots, sizeof dots);
            out = detail::writeDecimalWide(out + 2, static_cast<std::uint32_t>(to));
        }
        *out++ = u',';
    };
    if (runs.kept())
        keptRuns(write);
    else if (lines.get() != nullptr && walkByLines(length, S.size()))
        detail::forEachRunByLines(S.data(), S.size(), lines.get(), write);
    else
        detail::forEachRunByBlocks(S.data(), S.size(), write);
    if (out[-1] == u',')
        out[-1] = u']'; // in place of the comma after the last item
    else
        *out++ = u']';
    assert(out == target.data() + length);
    target.resize(length);
    if (&target == &fresh)
        text = std::move(fresh);
}

} // namespace Omniums
