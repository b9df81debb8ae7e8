// Storage and member operations.
#include "Omniums.h"
#include "detail.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// The x86-64 baseline has neither the popcount instruction nor AVX2: both are chosen at run
// time, so that the library runs on every x86-64 processor.
#define OMNIUMS_X86_POPCOUNT 1
#define OMNIUMS_INLINE_EVERYWHERE __attribute__((always_inline)) inline
#else
#define OMNIUMS_INLINE_EVERYWHERE inline
#endif

namespace Omniums {

namespace detail {

namespace {

/// Members among count bytes, 8 a step. Inlined into each caller, so that std::popcount
/// becomes the instruction where the caller is compiled for it.
OMNIUMS_INLINE_EVERYWHERE std::uint64_t popcountWords(const std::uint8_t* bytes,
                                                      std::size_t count) {
    std::size_t i = 0;
    // Four sums, so that each addition need not wait for the one before.
    std::uint64_t sums[4] = {};
    for (; i + 32 <= count; i += 32)
        for (std::size_t k = 0; k < 4; ++k)
            sums[k] += static_cast<std::uint64_t>(std::popcount(loadWord(bytes + i + 8 * k)));
    std::uint64_t total = sums[0] + sums[1] + sums[2] + sums[3];
    for (; i + 8 <= count; i += 8)
        total += static_cast<std::uint64_t>(std::popcount(loadWord(bytes + i)));
    for (; i < count; ++i)
        total += static_cast<std::uint64_t>(std::popcount(bytes[i]));
    return total;
}

std::uint64_t popcountPortable(const std::uint8_t* bytes, std::size_t count) {
    return popcountWords(bytes, count);
}

#ifdef OMNIUMS_X86_POPCOUNT
bool hasPopcnt() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("popcnt") != 0;
    }();
    return has;
}

bool hasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

__attribute__((target("popcnt"))) std::uint64_t popcountInstruction(const std::uint8_t* bytes,
                                                                    std::size_t count) {
    return popcountWords(bytes, count);
}

/// Members among count bytes, count a multiple of 32: 32 bytes a step, each nibble counted by a
/// byte shuffle, the byte counts summed for up to 31 steps (at most 248 each) and then per lane.
__attribute__((target("avx2"))) std::uint64_t popcountAvx2(const std::uint8_t* bytes,
                                                           std::size_t count) {
    const __m256i nibbleCounts = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0,
                                                  1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
    const __m256i lowNibbles = _mm256_set1_epi8(0x0F);
    __m256i lanes = _mm256_setzero_si256();
    std::size_t i = 0;
    while (i < count) {
        __m256i byteSums = _mm256_setzero_si256();
        for (int step = 0; step < 31 && i < count; ++step, i += 32) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
            const __m256i low = _mm256_and_si256(v, lowNibbles);
            const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), lowNibbles);
            byteSums =
                _mm256_add_epi8(byteSums, _mm256_add_epi8(_mm256_shuffle_epi8(nibbleCounts, low),
                                                          _mm256_shuffle_epi8(nibbleCounts, high)));
        }
        lanes = _mm256_add_epi64(lanes, _mm256_sad_epu8(byteSums, _mm256_setzero_si256()));
    }
    return static_cast<std::uint64_t>(_mm256_extract_epi64(lanes, 0)) +
           static_cast<std::uint64_t>(_mm256_extract_epi64(lanes, 1)) +
           static_cast<std::uint64_t>(_mm256_extract_epi64(lanes, 2)) +
           static_cast<std::uint64_t>(_mm256_extract_epi64(lanes, 3));
}
#endif

} // namespace

bool popcountPathAvailable(PopcountPath path) {
    switch (path) {
    case PopcountPath::portable:
        return true;
#ifdef OMNIUMS_X86_POPCOUNT
    case PopcountPath::instruction:
        return hasPopcnt();
    case PopcountPath::avx2:
        return hasAvx2() && hasPopcnt();
#else
    case PopcountPath::instruction:
    case PopcountPath::avx2:
        return false;
#endif
    }
    return false;
}

std::uint64_t popcountBytesBy(PopcountPath path, const std::uint8_t* bytes, std::size_t count) {
#ifdef OMNIUMS_X86_POPCOUNT
    if (path == PopcountPath::avx2) {
        // Short spans are not worth the setup.
        const std::size_t wide = count >= 256 ? count - count % 32 : 0;
        return popcountAvx2(bytes, wide) + popcountInstruction(bytes + wide, count - wide);
    }
    if (path == PopcountPath::instruction)
        return popcountInstruction(bytes, count);
#else
    (void)path;
#endif
    return popcountPortable(bytes, count);
}

std::uint64_t popcountBytes(const std::uint8_t* bytes, std::size_t count) {
    static const PopcountPath best = popcountPathAvailable(PopcountPath::avx2) ? PopcountPath::avx2
                                     : popcountPathAvailable(PopcountPath::instruction)
                                         ? PopcountPath::instruction
                                         : PopcountPath::portable;
    return popcountBytesBy(best, bytes, count);
}

} // namespace detail

void memberPlace(std::uint32_t n, std::uint32_t& mask, std::uint32_t& byteIndex) {
    byteIndex = n >> 3;
    mask = std::uint32_t{1} << (n & 7);
}

bool inOmnium(std::uint32_t n, const TarrSet& S) {
    if (S.empty())
        throw RangeError();
    std::uint32_t mask;
    std::uint32_t byteIndex;
    memberPlace(n, mask, byteIndex);
    if (byteIndex >= S.size())
        return false;
    return (S[byteIndex] & mask) == mask;
}

void IncludeToOmnium(TarrSet& S, std::uint32_t n) {
    std::uint32_t mask;
    std::uint32_t byteIndex;
    memberPlace(n, mask, byteIndex);
    if (byteIndex >= S.size()) {
        // The largest holdable number is signed: -1 for a set of length 0.
        const std::int64_t largest = static_cast<std::int64_t>(S.size()) * 8 - 1;
        const auto number = std::to_string(n);
        const auto limit = std::to_string(largest);
        std::u16string text = u"Procedure \"IncludeToOmnium\", program error.\r\nNumber ";
        text.append(number.begin(), number.end());
        text += u" could not be included to set because was too big (because of lack of the "
                u"target container capacity).\r\nNumbers should be<=";
        text.append(limit.begin(), limit.end());
        showMessage(text);
        return;
    }
    S[byteIndex] = static_cast<std::uint8_t>(S[byteIndex] | mask);
}

void excludeFromOmnium(std::uint32_t n, TarrSet& S) {
    std::uint32_t mask;
    std::uint32_t byteIndex;
    memberPlace(n, mask, byteIndex);
    if (byteIndex >= S.size())
        return;
    S[byteIndex] = static_cast<std::uint8_t>(S[byteIndex] & ~mask);
}

std::uint32_t cardOmnium(const TarrSet& S) {
    if (S.size() > detail::maxCapacityBytes)
        throw OverflowError();
    if (S.empty())
        throw RangeError();
    return static_cast<std::uint32_t>(detail::popcountBytes(S.data(), S.size()));
}

void copyOmnium(TarrSet& Set1, const TarrSet& Set2) {
    if (Set1.empty() || Set2.empty())
        throw RangeError();
    if (&Set1 == &Set2)
        return;
    const std::size_t common = std::min(Set1.size(), Set2.size());
    std::memcpy(Set1.data(), Set2.data(), common);
    if (Set2.size() > Set1.size())
        showMessage(u"copyOmnium: Set2 is of greater capacity than Set1, so, may be, not all "
                    u"components from the Set2 were copied to the Set1");
}

void emptyOmnium(TarrSet& S) {
    if (S.empty()) {
        showMessage(u"procedure emptyOmnium, a set which should be empted, was not allocated "
                    u"RAM, correct the program!");
        return;
    }
    std::memset(S.data(), 0, S.size());
}

} // namespace Omniums
