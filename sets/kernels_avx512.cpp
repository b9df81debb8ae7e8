// The kernels of the AVX-512 path: 64 bytes (a line) a step, counted with carry-save adders of
// three-input logic.
#include "kernels.h"
#include "word_kernels.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include "target.h"

#include <algorithm>
#include <immintrin.h>

// GCC 12's AVX-512 headers start some intrinsics from an undefined value and warn about it.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

OMNIUMS_TARGET_BEGIN("avx512f,avx512bw,avx512vl,avx2,bmi,popcnt")
namespace Omniums::detail::avx512 {

namespace {

using Vector = __m512i;
constexpr std::size_t width = sizeof(Vector);

OMNIUMS_ALWAYS_INLINE Vector load(const std::uint8_t* at) {
    return _mm512_loadu_si512(at);
}

OMNIUMS_ALWAYS_INLINE bool isZero(Vector v) {
    return _mm512_test_epi64_mask(v, v) == 0;
}

/// The members of each 64-bit lane: each nibble counted by a byte shuffle, the bytes summed.
OMNIUMS_ALWAYS_INLINE Vector laneCounts(Vector v) {
    const Vector nibbleCounts =
        _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4));
    const Vector lowNibbles = _mm512_set1_epi8(0x0F);
    const Vector low = _mm512_shuffle_epi8(nibbleCounts, _mm512_and_si512(v, lowNibbles));
    const Vector high =
        _mm512_shuffle_epi8(nibbleCounts, _mm512_and_si512(_mm512_srli_epi16(v, 4), lowNibbles));
    return _mm512_sad_epu8(_mm512_add_epi8(low, high), _mm512_setzero_si512());
}

/// Adds a, b and c bit by bit: high gets the carries (the majority), low the sums (the parity).
OMNIUMS_ALWAYS_INLINE void carrySave(Vector& high, Vector& low, Vector a, Vector b, Vector c) {
    high = _mm512_ternarylogic_epi64(a, b, c, 0xE8);
    low = _mm512_ternarylogic_epi64(a, b, c, 0x96);
}

/// Counts of bits summed over many vectors, sixteen vectors to one lane count.
class BitSum {
public:
    BitSum()
        : ones_(_mm512_setzero_si512()), twos_(ones_), fours_(ones_), eights_(ones_),
          sixteens_(ones_) {}

    /// Adds the bits of the sixteen vectors from at.
    OMNIUMS_ALWAYS_INLINE void add16(const std::uint8_t* at) {
        const auto v = [at](int k) { return load(at + width * static_cast<std::size_t>(k)); };
        Vector twosA, twosB, foursA, foursB, eightsA, eightsB, sixteens;
        carrySave(twosA, ones_, ones_, v(0), v(1));
        carrySave(twosB, ones_, ones_, v(2), v(3));
        carrySave(foursA, twos_, twos_, twosA, twosB);
        carrySave(twosA, ones_, ones_, v(4), v(5));
        carrySave(twosB, ones_, ones_, v(6), v(7));
        carrySave(foursB, twos_, twos_, twosA, twosB);
        carrySave(eightsA, fours_, fours_, foursA, foursB);
        carrySave(twosA, ones_, ones_, v(8), v(9));
        carrySave(twosB, ones_, ones_, v(10), v(11));
        carrySave(foursA, twos_, twos_, twosA, twosB);
        carrySave(twosA, ones_, ones_, v(12), v(13));
        carrySave(twosB, ones_, ones_, v(14), v(15));
        carrySave(foursB, twos_, twos_, twosA, twosB);
        carrySave(eightsB, fours_, fours_, foursA, foursB);
        carrySave(sixteens, eights_, eights_, eightsA, eightsB);
        sixteens_ = _mm512_add_epi64(sixteens_, laneCounts(sixteens));
    }

    OMNIUMS_ALWAYS_INLINE std::uint64_t total() const {
        Vector sum = _mm512_slli_epi64(sixteens_, 4);
        sum = _mm512_add_epi64(sum, _mm512_slli_epi64(laneCounts(eights_), 3));
        sum = _mm512_add_epi64(sum, _mm512_slli_epi64(laneCounts(fours_), 2));
        sum = _mm512_add_epi64(sum, _mm512_slli_epi64(laneCounts(twos_), 1));
        sum = _mm512_add_epi64(sum, laneCounts(ones_));
        return static_cast<std::uint64_t>(_mm512_reduce_add_epi64(sum));
    }

private:
    Vector ones_;
    Vector twos_;
    Vector fours_;
    Vector eights_;
    Vector sixteens_;
};

std::uint64_t countBits(const std::uint8_t* bytes, std::size_t count) {
    BitSum sum;
    std::size_t i = 0;
    for (; i + 16 * width <= count; i += 16 * width)
        sum.add16(bytes + i);
    return sum.total() + words::countEachWord(bytes + i, count - i);
}

struct Either {
    static Vector of(Vector a, Vector b) { return _mm512_or_si512(a, b); }
    static __m256i of(__m256i a, __m256i b) { return _mm256_or_si256(a, b); }
    static std::uint64_t of(std::uint64_t a, std::uint64_t b) { return a | b; }
};
struct Both {
    static Vector of(Vector a, Vector b) { return _mm512_and_si512(a, b); }
    static __m256i of(__m256i a, __m256i b) { return _mm256_and_si256(a, b); }
    static std::uint64_t of(std::uint64_t a, std::uint64_t b) { return a & b; }
};
struct FirstOnly {
    static Vector of(Vector a, Vector b) { return _mm512_andnot_si512(b, a); }
    static __m256i of(__m256i a, __m256i b) { return _mm256_andnot_si256(b, a); }
    static std::uint64_t of(std::uint64_t a, std::uint64_t b) { return a & ~b; }
};

/// Loads and stores of 512-bit vectors; the result stored past the cache.
struct Wide {
    using Lane = Vector;
    static Lane load(const std::uint8_t* at) { return _mm512_loadu_si512(at); }
    static void store(std::uint8_t* at, Lane v) {
        _mm512_stream_si512(reinterpret_cast<Lane*>(at), v);
    }
};

/// Loads and stores of 256-bit vectors, the result kept in the cache.
struct Narrow {
    using Lane = __m256i;
    static Lane load(const std::uint8_t* at) {
        return _mm256_loadu_si256(reinterpret_cast<const Lane*>(at));
    }
    static void store(std::uint8_t* at, Lane v) {
        _mm256_store_si256(reinterpret_cast<Lane*>(at), v);
    }
};

/// r := Op(a, b) from i on, four vectors a step, stored whole into r's lines (a store across two
/// lines costs both); returns where it stopped.
template <class Op, class Lanes>
OMNIUMS_ALWAYS_INLINE std::size_t combineLanes(const std::uint8_t* a, const std::uint8_t* b,
                                               std::uint8_t* r, std::size_t i, std::size_t count) {
    constexpr std::size_t step = sizeof(typename Lanes::Lane);
    for (; i + 4 * step <= count; i += 4 * step)
        for (std::size_t k = 0; k < 4; ++k) {
            const std::size_t at = i + k * step;
            Lanes::store(r + at, Op::of(Lanes::load(a + at), Lanes::load(b + at)));
        }
    for (; i + step <= count; i += step)
        Lanes::store(r + i, Op::of(Lanes::load(a + i), Lanes::load(b + i)));
    return i;
}

/// r := Op(a, b). A result larger than the last-level cache is stored past the cache: it would
/// only push the operands out. One that stays in the cache is combined 256 bits a step, which
/// measured faster there than 512 (the loop waits on the cache, not on the vector unit).
template <class Op>
void combine(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* r, std::size_t count) {
    const auto scalar = [](std::uint64_t x, std::uint64_t y) { return Op::of(x, y); };
    std::size_t i = std::min(count, (width - reinterpret_cast<std::uintptr_t>(r) % width) % width);
    words::combine(a, b, r, i, scalar);
    if (count >= lastLevelCacheBytes()) {
        i = combineLanes<Op, Wide>(a, b, r, i, count);
        _mm_sfence();
    } else {
        i = combineLanes<Op, Narrow>(a, b, r, i, count);
    }
    words::combine(a + i, b + i, r + i, count - i, scalar);
}

bool same(const std::uint8_t* a, const std::uint8_t* b, std::size_t count) {
    std::size_t i = 0;
    for (; i + 4 * width <= count; i += 4 * width) {
        Vector differ = _mm512_setzero_si512();
        for (std::size_t k = 0; k < 4; ++k)
            differ = _mm512_ternarylogic_epi64(differ, load(a + i + k * width),
                                               load(b + i + k * width), 0xF6); // d | (a ^ b)
        if (!isZero(differ))
            return false;
    }
    return words::same(a + i, b + i, count - i);
}

bool allZero(const std::uint8_t* bytes, std::size_t count) {
    std::size_t i = 0;
    for (; i + 4 * width <= count; i += 4 * width) {
        const Vector any =
            _mm512_ternarylogic_epi64(_mm512_or_si512(load(bytes + i), load(bytes + i + width)),
                                      load(bytes + i + 2 * width), load(bytes + i + 3 * width),
                                      0xFE); // a | b | c
        if (!isZero(any))
            return false;
    }
    return words::allZero(bytes + i, count - i);
}

/// Sixteen lines a step: their bits counted by carry-save adders, their words tested for members.
std::uint64_t countLines(const std::uint8_t* bytes, std::size_t from, std::size_t to,
                         WordMap* map) {
    BitSum sum;
    std::size_t j = from;
    for (; j + 16 <= to; j += 16) {
        const std::uint8_t* at = bytes + j * 64;
        sum.add16(at);
        for (unsigned k = 0; k < 16; ++k) {
            const Vector line = load(at + 64 * k);
            map[j - from + k] = _mm512_test_epi64_mask(line, line);
        }
    }
    return sum.total() + words::countLines(bytes, j, to, map + (j - from));
}

/// A line a step, each word beside the word before it.
void markRunEdges(const std::uint8_t* bytes, std::size_t from, std::size_t to, WordMap* map) {
    std::size_t j = from;
    if (j == 0 && to > 0) { // no word stands before the set's first
        words::markRunEdges(bytes, 0, 1, map);
        j = 1;
    }
    // An edge in each word but those whose every bit is the last of the word before.
    for (; j < to; ++j) {
        const std::uint8_t* at = bytes + j * 64;
        const Vector lastBits = _mm512_srai_epi64(load(at - 8), 63);
        map[j - from] = static_cast<WordMap>(~_mm512_cmpeq_epi64_mask(load(at), lastBits));
    }
}

// ---- The texts' numbers ---------------------------------------------------------------------

/// Each 64-bit lane holding g below 10000 in all four of its 16-bit units: its four digits as
/// characters, the first in the lowest unit. Unit k first becomes q = g / 10^(3-k), by
/// multiplying high halves; its digit is then q less ten times unit k - 1's q.
OMNIUMS_ALWAYS_INLINE Vector fourDigits(Vector g) {
    const Vector divisors = _mm512_set1_epi64(8389 | 5243ll << 16 | 6554ll << 32);
    const Vector shifts = _mm512_set1_epi64(7 | 3ll << 16);
    Vector q = _mm512_srlv_epi16(_mm512_mulhi_epu16(g, divisors), shifts);
    q = _mm512_mask_blend_epi16(0x88888888, q, g);
    const Vector tens = _mm512_mullo_epi16(_mm512_slli_epi64(q, 16), _mm512_set1_epi16(10));
    return _mm512_add_epi16(_mm512_sub_epi16(q, tens), _mm512_set1_epi16(u'0'));
}

/// The eight digits (leading zeros kept) of eight numbers below 10^8, a number to each 128-bit
/// lane: numbers 0, 2, 4 and 6 in even, the others in odd.
OMNIUMS_ALWAYS_INLINE void eightDigits(__m256i numbers, Vector& even, Vector& odd) {
    const Vector n = _mm512_cvtepu32_epi64(numbers);
    const Vector high = _mm512_srli_epi64(_mm512_mul_epu32(n, _mm512_set1_epi64(0xD1B71759)), 45);
    const Vector low = _mm512_sub_epi64(n, _mm512_mul_epu32(high, _mm512_set1_epi64(10000)));
    const Vector spread =
        _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9));
    const Vector a = fourDigits(_mm512_shuffle_epi8(high, spread));
    const Vector b = fourDigits(_mm512_shuffle_epi8(low, spread));
    even = _mm512_unpacklo_epi64(a, b);
    odd = _mm512_unpackhi_epi64(a, b);
}

/// For writing ranges "first..last," of numbers of k digits (k = 1 to 8), from their eight digits
/// each, the firsts of four ranges in the 128-bit lanes of one vector, their lasts in those of
/// another: for range r, the word shuffle that takes lane r's digits into place; the punctuation,
/// and where it goes.
struct RangeItems {
    std::uint16_t shuffle[9][4][32];
    std::uint16_t punctuation[9][32];
    std::uint32_t punctuated[9];
};

constexpr RangeItems rangeItems = [] {
    RangeItems table{};
    for (unsigned k = 1; k <= 8; ++k) {
        for (unsigned r = 0; r < 4; ++r)
            for (unsigned u = 0; u < k; ++u) {
                const unsigned digit = 8 * r + 8 - k + u;
                table.shuffle[k][r][u] = static_cast<std::uint16_t>(digit);              // first
                table.shuffle[k][r][k + 2 + u] = static_cast<std::uint16_t>(32 + digit); // last
            }
        table.punctuation[k][k] = table.punctuation[k][k + 1] = u'.';
        table.punctuation[k][2 * k + 2] = u',';
        table.punctuated[k] = 3u << k | 1u << (2 * k + 2);
    }
    return table;
}();

/// For writing eight numbers of k digits (k = 1 to 8), each followed by a separator of s units
/// (s = 1 or 2), from their eight digits each, numbers 0, 2, 4 and 6 in the 128-bit lanes of one
/// vector, the others in those of another: for each of the at most three vectors of 32 units that
/// they fill, the word shuffle that takes the digits into place, the separators and where they go.
struct NumberLists {
    std::uint16_t shuffle[3][9][3][32];
    std::uint16_t separators[3][9][3][32];
    std::uint32_t separated[3][9][3];
};

constexpr NumberLists numberLists = [] {
    NumberLists table{};
    for (unsigned s = 1; s <= 2; ++s)
        for (unsigned k = 1; k <= 8; ++k)
            for (unsigned unit = 0; unit < 8 * (k + s); ++unit) {
                const unsigned v = unit / 32, u = unit % 32;
                const unsigned number = unit / (k + s), place = unit % (k + s);
                if (place < k) {
                    table.shuffle[s][k][v][u] = static_cast<std::uint16_t>(
                        (number % 2 == 0 ? 0 : 32) + 8 * (number / 2) + 8 - k + place);
                } else {
                    table.separators[s][k][v][u] = place == k ? u',' : u' ';
                    table.separated[s][k][v] |= 1u << u;
                }
            }
    return table;
}();

struct Vectors {
    static constexpr std::size_t batch = 8;

    /// Eight lines at once, each line's words beside the last word of the line before, which
    /// was loaded already: the masks gathered in a register.
    static std::uint64_t runEdges(const std::uint8_t* bytes, std::size_t from, std::size_t count) {
        if (from == 0 || count < 8) {
            std::uint8_t lines[8] = {};
            markRunEdges(bytes, from, from + count, lines);
            return mapBits(lines, 0);
        }
        const std::uint8_t* at = bytes + from * 64;
        Vector before = load(at - 64);
        __mmask8 edges[8];
        for (unsigned k = 0; k < 8; ++k, at += 64) {
            const Vector line = load(at);
            const Vector lastBits = _mm512_srai_epi64(_mm512_alignr_epi64(line, before, 7), 63);
            edges[k] = _mm512_cmpneq_epi64_mask(line, lastBits);
            before = line;
        }
        return gather(edges);
    }

    /// The masks of eight lines as one word, line k's in byte k: joined in the mask registers.
    static std::uint64_t gather(const __mmask8 (&lines)[8]) {
        const __mmask16 pairs[4] = {
            _mm512_kunpackb(lines[1], lines[0]), _mm512_kunpackb(lines[3], lines[2]),
            _mm512_kunpackb(lines[5], lines[4]), _mm512_kunpackb(lines[7], lines[6])};
        const __mmask32 low = _mm512_kunpackw(pairs[1], pairs[0]);
        const __mmask32 high = _mm512_kunpackw(pairs[3], pairs[2]);
        return _cvtmask64_u64(_mm512_kunpackd(high, low));
    }

    static std::uint64_t heldWords(const std::uint8_t* bytes, std::size_t line) {
        __mmask8 held[8];
        for (unsigned k = 0; k < 8; ++k) {
            const Vector v = load(bytes + (line + k) * 64);
            held[k] = _mm512_test_epi64_mask(v, v);
        }
        return gather(held);
    }

    /// Four without a branch, by bit scans that need no check for an empty word.
    static std::uint32_t* fewIndices(std::uint32_t* out, std::uint32_t base, std::uint64_t bits) {
        return texts::decodeBits<4, true>(out, base, bits);
    }

    /// Sixteen bits at a time, their indices compressed to the front of a vector: no branch, and
    /// no chain of bit scans.
    static std::uint32_t* indices(std::uint32_t* out, std::uint32_t base, std::uint64_t bits) {
        Vector at = _mm512_add_epi32(
            _mm512_set1_epi32(static_cast<int>(base)),
            _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
        for (unsigned k = 0; k < 4; ++k, bits >>= 16) {
            const auto held = static_cast<__mmask16>(bits);
            _mm512_storeu_si512(out, _mm512_maskz_compress_epi32(held, at));
            out += std::popcount(static_cast<unsigned>(held));
            at = _mm512_add_epi32(at, _mm512_set1_epi32(16));
        }
        return out;
    }

    static constexpr std::size_t rangeBatch = 8;

    /// Eight items: the digits of their firsts and lasts found at once, each item then shuffled
    /// together from them with its punctuation and stored whole. Null, with nothing written, where
    /// one is a single member or their numbers are not all of one length up to eight digits.
    static char16_t* writeRanges(char16_t* out, const std::uint32_t* changes) {
        // A last for each end: one less in the upper half of each 64-bit lane.
        const Vector numbers =
            _mm512_sub_epi32(_mm512_loadu_si512(changes), _mm512_set1_epi64(std::int64_t{1} << 32));
        if (_mm512_mask_cmpeq_epi32_mask(0x5555, _mm512_srli_epi64(numbers, 32), numbers) != 0)
            return nullptr;
        const unsigned digits = decimalDigits(changes[0]);
        if (digits > 8 || changes[15] > bandEnd(digits))
            return nullptr;
        const Vector punctuation =
            load(reinterpret_cast<const std::uint8_t*>(rangeItems.punctuation[digits]));
        const __mmask32 punctuated = rangeItems.punctuated[digits];
        for (unsigned half = 0; half < 2; ++half) {
            Vector firsts, lasts;
            eightDigits(half == 0 ? _mm512_castsi512_si256(numbers)
                                  : _mm512_extracti64x4_epi64(numbers, 1),
                        firsts, lasts);
            for (unsigned r = 0; r < 4; ++r) {
                const Vector shuffle =
                    load(reinterpret_cast<const std::uint8_t*>(rangeItems.shuffle[digits][r]));
                const Vector item = _mm512_mask_mov_epi16(
                    _mm512_permutex2var_epi16(firsts, shuffle, lasts), punctuated, punctuation);
                _mm512_storeu_si512(out, item);
                out += 2 * digits + 3;
            }
        }
        return out;
    }

    /// Numbers of up to eight digits: their digits found at once, shuffled into place with their
    /// separators, a vector of 32 units at a time, stored whole (a store of a part of a vector
    /// costs more where the text is far from the cache). Longer ones: each number's last eight
    /// digits stored from its 128-bit lane after its first.
    static char16_t* writeBatch(char16_t* out, const std::uint32_t* numbers, unsigned digits,
                                texts::Separator separator) {
        if (digits <= 8) {
            Vector even, odd;
            eightDigits(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(numbers)), even, odd);
            const unsigned s = separator.length;
            const unsigned units = 8 * (digits + s);
            for (unsigned v = 0; 32 * v < units; ++v) {
                const Vector shuffle =
                    load(reinterpret_cast<const std::uint8_t*>(numberLists.shuffle[s][digits][v]));
                const Vector separators = load(
                    reinterpret_cast<const std::uint8_t*>(numberLists.separators[s][digits][v]));
                const Vector part =
                    _mm512_mask_mov_epi16(_mm512_permutex2var_epi16(even, shuffle, odd),
                                          numberLists.separated[s][digits][v], separators);
                _mm512_storeu_si512(out + 32 * v, part);
            }
            return out + units;
        }
        std::uint32_t low[8];
        const unsigned lead = digits - 8; // digits before the last eight
        for (unsigned k = 0; k < 8; ++k)
            low[k] = numbers[k] % 100000000;
        Vector even, odd;
        eightDigits(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(low)), even, odd);
        const __m128i lanes[8] = {
            _mm512_castsi512_si128(even),       _mm512_castsi512_si128(odd),
            _mm512_extracti32x4_epi32(even, 1), _mm512_extracti32x4_epi32(odd, 1),
            _mm512_extracti32x4_epi32(even, 2), _mm512_extracti32x4_epi32(odd, 2),
            _mm512_extracti32x4_epi32(even, 3), _mm512_extracti32x4_epi32(odd, 3)};
        for (unsigned k = 0; k < 8; ++k) {
            const std::uint32_t pair = digitPairs[numbers[k] / 100000000] >> (lead == 1 ? 16 : 0);
            std::memcpy(out, &pair, sizeof pair);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + lead), lanes[k]);
            std::memcpy(out + digits, separator.units, sizeof separator.units);
            out += digits + separator.length;
        }
        return out;
    }
};

} // namespace

const Kernels kernels = {
    .path = Path::avx512,
    .count = countBits,
    .unite = combine<Either>,
    .intersect = combine<Both>,
    .subtract = combine<FirstOnly>,
    .same = same,
    .allZero = allZero,
    .countLines = countLines,
    .markRunEdges = markRunEdges,
    .tallyWords = [](const std::uint8_t* bytes, std::size_t from, std::size_t to,
                     RunTally& tally) { words::tallyWords(bytes, from, to, tally); },
    OMNIUMS_TEXT_KERNELS(Vectors),
};

} // namespace Omniums::detail::avx512
OMNIUMS_TARGET_END

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif
