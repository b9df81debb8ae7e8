// The member list and the set-constructor text.
//
// Both texts are sized exactly before they are written, from popcounts alone (per band of equal
// decimal length), then filled in one walk over the members (or runs) found with bit scans.
#include "Omniums.h"
#include "detail.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace Omniums {

namespace detail {

std::size_t membersTextLength(const std::uint8_t* bytes, std::size_t length) {
    // Members counted per band of equal decimal length, each band a prefix count apart.
    const std::uint64_t capacity = std::uint64_t{length} * 8;
    std::uint64_t total = 0;
    std::uint64_t chars = 0;
    std::uint64_t bandStart = 0; // numbers below it are counted
    std::size_t countedBytes = 0;
    std::uint64_t countedMembers = 0; // members in the first countedBytes bytes
    for (unsigned digits = 1; bandStart < capacity; ++digits) {
        std::uint64_t bandEnd = 1;
        for (unsigned i = 0; i < digits; ++i)
            bandEnd *= 10;
        if (bandEnd > capacity)
            bandEnd = capacity;
        const std::size_t whole = static_cast<std::size_t>(bandEnd / 8);
        countedMembers += popcountBytes(bytes + countedBytes, whole - countedBytes);
        countedBytes = whole;
        std::uint64_t below = countedMembers;
        if (bandEnd % 8 != 0)
            below += static_cast<std::uint64_t>(
                std::popcount(static_cast<unsigned>(bytes[whole] & ((1u << (bandEnd % 8)) - 1))));
        chars += (below - total) * (digits + 2);
        total = below;
        bandStart = bandEnd;
    }
    return total == 0 ? 0 : static_cast<std::size_t>(chars - 2);
}

namespace {

/// Run starts and ends of runs of two or more, counted over a span of numbers.
struct RunTally {
    std::uint64_t starts = 0;
    std::uint64_t longEnds = 0;
};

/// Counts the starts and long-run ends among the bits of mask in word, given the words before
/// and after it.
inline void tallyWord(RunTally& tally, std::uint64_t word, std::uint64_t before,
                      std::uint64_t after, std::uint64_t mask) {
    const std::uint64_t previous = (word << 1) | (before >> 63); // bit k: member k - 1
    const std::uint64_t next = (word >> 1) | (after << 63);      // bit k: member k + 1
    tally.starts += static_cast<std::uint64_t>(std::popcount(word & ~previous & mask));
    tally.longEnds += static_cast<std::uint64_t>(std::popcount(word & previous & ~next & mask));
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define OMNIUMS_AVX512_TALLY 1

bool hasAvx512Popcount() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") != 0 &&
               __builtin_cpu_supports("avx512vpopcntdq") != 0;
    }();
    return has;
}

// GCC 12's AVX-512 headers start some intrinsics from an undefined value and warn about it.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

/// tallyWords eight words a step; returns the first word not counted.
__attribute__((target("avx512f,avx512vpopcntdq"))) std::size_t
tallyAvx512(const std::uint8_t* bytes, std::size_t from, std::size_t to, RunTally& tally) {
    __m512i starts = _mm512_setzero_si512();
    __m512i longEnds = _mm512_setzero_si512();
    std::size_t i = from;
    // One load a step: the eight words from i, the eight after them; before's last lane holds
    // word i - 1.
    __m512i before = _mm512_set1_epi64(static_cast<long long>(loadWord(bytes + (i - 1) * 8)));
    __m512i word = _mm512_loadu_si512(bytes + i * 8);
    for (; i + 16 <= to + 1; i += 8) {
        const __m512i following = _mm512_loadu_si512(bytes + (i + 8) * 8);
        if (_mm512_test_epi64_mask(word, word) != 0) { // starts and ends are members
            // Word k's neighbours: word k - 1 (the last of before for k = 0), word k + 1.
            const __m512i previousWords = _mm512_alignr_epi64(word, before, 7);
            const __m512i nextWords = _mm512_alignr_epi64(following, word, 1);
            const __m512i previous =
                _mm512_or_si512(_mm512_slli_epi64(word, 1), _mm512_srli_epi64(previousWords, 63));
            const __m512i next =
                _mm512_or_si512(_mm512_srli_epi64(word, 1), _mm512_slli_epi64(nextWords, 63));
            starts =
                _mm512_add_epi64(starts, _mm512_popcnt_epi64(_mm512_andnot_si512(previous, word)));
            // word & previous & ~next
            longEnds = _mm512_add_epi64(longEnds, _mm512_popcnt_epi64(_mm512_ternarylogic_epi64(
                                                      word, previous, next, 0x40)));
        }
        before = word;
        word = following;
    }
    tally.starts += static_cast<std::uint64_t>(_mm512_reduce_add_epi64(starts));
    tally.longEnds += static_cast<std::uint64_t>(_mm512_reduce_add_epi64(longEnds));
    return i;
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

/// Tallies the whole words [from, to); both neighbours of each are whole words of the set.
void tallyWords(const std::uint8_t* bytes, std::size_t from, std::size_t to, RunTally& tally) {
#ifdef OMNIUMS_AVX512_TALLY
    if (to - from >= 16 && hasAvx512Popcount())
        from = tallyAvx512(bytes, from, to, tally);
#endif
    std::uint64_t before = loadWord(bytes + (from - 1) * 8);
    for (std::size_t i = from; i < to; ++i) {
        const std::uint64_t word = loadWord(bytes + i * 8);
        if (word != 0) // empty words add nothing; most are empty in a sparse set
            tallyWord(tally, word, before, loadWord(bytes + (i + 1) * 8), ~std::uint64_t{0});
        before = word;
    }
}

/// Run starts and long-run ends among the numbers [from, to), to <= 8 * length.
RunTally tallyRuns(const std::uint8_t* bytes, std::size_t length, std::uint64_t from,
                   std::uint64_t to) {
    RunTally tally;
    const std::size_t words = (length + 7) / 8;
    const std::size_t whole = length / 8;
    const auto partial = [&](std::size_t i) {
        const std::uint64_t start = std::uint64_t{i} * 64;
        const std::uint64_t low =
            start < from ? ~std::uint64_t{0} << (from - start) : ~std::uint64_t{0};
        const std::uint64_t high =
            start + 64 > to ? ~std::uint64_t{0} >> (start + 64 - to) : ~std::uint64_t{0};
        tallyWord(tally, memberWord(bytes, length, i),
                  i == 0 ? 0 : memberWord(bytes, length, i - 1),
                  i + 1 < words ? memberWord(bytes, length, i + 1) : 0, low & high);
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
        tallyWords(bytes, bulkFrom, bulkTo, tally);
        i = bulkTo;
    }
    for (; i < end; ++i)
        partial(i);
    return tally;
}

} // namespace

std::size_t constructorTextLength(const std::uint8_t* bytes, std::size_t length) {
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
            return items < walkedRuns;
        });
        if (items < walkedRuns)
            return static_cast<std::size_t>(items > 1 ? chars + items - 1 : chars); // commas
    }
    // Per band of equal decimal length: a run costs its first number and a comma, a run of two
    // or more also ".." and its last number. Counted with popcounts, without visiting runs.
    const std::uint64_t capacity = std::uint64_t{length} * 8;
    std::uint64_t chars = 2; // the brackets
    std::uint64_t runs = 0;
    std::uint64_t bandStart = 0;
    std::uint64_t bandEnd = 10;
    for (unsigned digits = 1; bandStart < capacity; ++digits, bandEnd *= 10) {
        const std::uint64_t end = std::min(bandEnd, capacity);
        const RunTally tally = tallyRuns(bytes, length, bandStart, end);
        chars += tally.starts * (digits + 1) + tally.longEnds * (digits + 2);
        runs += tally.starts;
        bandStart = end;
    }
    return static_cast<std::size_t>(runs == 0 ? chars : chars - 1); // no comma after the last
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

} // namespace

char16_t* writeMemberList(const std::uint8_t* bytes, std::size_t length, char16_t* out) {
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
        forEachMemberByBlocks(bytes, length, [&](std::uint64_t member) {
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

} // namespace detail

namespace {

/// Texts shorter than this are written by the plain number writer.
constexpr std::size_t shortText = 256;

} // namespace

void OmniumMembersText(const TarrSet& S, std::u16string& text) {
    if (S.size() > detail::maxCapacityBytes || S.empty()) {
        text.clear();
        if (S.empty())
            throw RangeError(); // the scan bound 8 * L - 1 lies below zero
        throw OverflowError();
    }
    const std::size_t length = detail::membersTextLength(S.data(), S.size());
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
    char16_t* const end = detail::writeMemberList(S.data(), S.size(), text.data());
    assert(end == text.data() + length + 2);
    (void)end;
    text.resize(length);
}

void OmniumToConstructor(const TarrSet& S, std::u16string& text) {
    if (S.size() > detail::maxCapacityBytes)
        throw OverflowError();
    const std::size_t length = detail::constructorTextLength(S.data(), S.size());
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
        detail::forEachRun(S.data(), S.size(), [&](std::uint64_t from, std::uint64_t to) {
            if (!first)
                *out++ = u',';
            first = false;
            out = detail::writeDecimal(out, static_cast<std::uint32_t>(from));
            if (to != from) {
                *out++ = u'.';
                *out++ = u'.';
                out = detail::writeDecimal(out, static_cast<std::uint32_t>(to));
            }
        });
        *out++ = u']';
        assert(out == target.data() + length);
        target.resize(length);
        if (&target == &fresh)
            text = std::move(fresh);
        return;
    }
    const std::uint32_t dots = u'.' | std::uint32_t{u'.'} << 16;
    detail::forEachRunByBlocks(S.data(), S.size(), [&](std::uint64_t from, std::uint64_t to) {
        out = detail::writeDecimalWide(out, static_cast<std::uint32_t>(from));
        if (to != from) {
            std::memcpy(out, &dots, sizeof dots);
            out = detail::writeDecimalWide(out + 2, static_cast<std::uint32_t>(to));
        }
        *out++ = u',';
    });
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
