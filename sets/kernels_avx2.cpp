// The kernels of the AVX2 path: 32 bytes a step, counted with carry-save adders.
#include "kernels.h"
#include "word_kernels.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include "target.h"

#include <algorithm>
#include <immintrin.h>

OMNIUMS_TARGET_BEGIN("avx2,bmi,popcnt")
namespace Omniums::detail::avx2 {

namespace {

using Vector = __m256i;
constexpr std::size_t width = sizeof(Vector);

OMNIUMS_ALWAYS_INLINE Vector load(const std::uint8_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const Vector*>(at));
}

OMNIUMS_ALWAYS_INLINE bool isZero(Vector v) {
    return _mm256_testz_si256(v, v) != 0;
}

/// The members of each 64-bit lane: each nibble counted by a byte shuffle, the bytes summed.
OMNIUMS_ALWAYS_INLINE Vector laneCounts(Vector v) {
    const Vector nibbleCounts = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0,
                                                 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
    const Vector lowNibbles = _mm256_set1_epi8(0x0F);
    const Vector low = _mm256_shuffle_epi8(nibbleCounts, _mm256_and_si256(v, lowNibbles));
    const Vector high =
        _mm256_shuffle_epi8(nibbleCounts, _mm256_and_si256(_mm256_srli_epi16(v, 4), lowNibbles));
    return _mm256_sad_epu8(_mm256_add_epi8(low, high), _mm256_setzero_si256());
}

OMNIUMS_ALWAYS_INLINE std::uint64_t sumLanes(Vector v) {
    return static_cast<std::uint64_t>(_mm256_extract_epi64(v, 0)) +
           static_cast<std::uint64_t>(_mm256_extract_epi64(v, 1)) +
           static_cast<std::uint64_t>(_mm256_extract_epi64(v, 2)) +
           static_cast<std::uint64_t>(_mm256_extract_epi64(v, 3));
}

/// Adds a, b and c bit by bit: high gets the carries, low the sums. a is the running sum that
/// each call waits on; b and c are combined first, so that a is one instruction from low.
OMNIUMS_ALWAYS_INLINE void carrySave(Vector& high, Vector& low, Vector a, Vector b, Vector c) {
    const Vector either = _mm256_xor_si256(b, c);
    high = _mm256_or_si256(_mm256_and_si256(b, c), _mm256_and_si256(a, either));
    low = _mm256_xor_si256(a, either);
}

/// Counts of bits summed over many vectors, sixteen vectors to one lane count.
class BitSum {
public:
    BitSum()
        : ones_(_mm256_setzero_si256()), twos_(ones_), fours_(ones_), eights_(ones_),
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
        sixteens_ = _mm256_add_epi64(sixteens_, laneCounts(sixteens));
    }

    OMNIUMS_ALWAYS_INLINE std::uint64_t total() const {
        Vector sum = _mm256_slli_epi64(sixteens_, 4);
        sum = _mm256_add_epi64(sum, _mm256_slli_epi64(laneCounts(eights_), 3));
        sum = _mm256_add_epi64(sum, _mm256_slli_epi64(laneCounts(fours_), 2));
        sum = _mm256_add_epi64(sum, _mm256_slli_epi64(laneCounts(twos_), 1));
        sum = _mm256_add_epi64(sum, laneCounts(ones_));
        return sumLanes(sum);
    }

private:
    Vector ones_;
    Vector twos_;
    Vector fours_;
    Vector eights_;
    Vector sixteens_;
};

/// Adds the members of the word at at to sum, counted straight from memory: a popcount that
/// reads its word is one instruction where a load and a popcount are two. Kept in one statement,
/// so the compiler neither turns a loop of them into vector code, which would take the vector
/// units from the adders, nor runs them all ahead and keeps their counts on the stack.
OMNIUMS_ALWAYS_INLINE void addBitsAt(std::uint64_t& sum, const std::uint8_t* at) {
    std::uint64_t bits;
    __asm__("popcntq %2, %1\n\taddq %1, %0"
            : "+r"(sum), "=&r"(bits)
            : "m"(*reinterpret_cast<const std::uint64_t*>(at)));
}

/// Members among count bytes: most by the vector adders, and beside them, on a stream of their
/// own, a share by the popcount instruction, which runs on the scalar units while the adders keep
/// the vector units busy. Few bytes are counted by the adders alone.
std::uint64_t countBits(const std::uint8_t* bytes, std::size_t count) {
    constexpr std::size_t vectorBytes = 16 * width; // a step's share of each
    constexpr std::size_t wordBytes = 32 * 8;
    const std::size_t steps = count >= 4096 ? count / (vectorBytes + wordBytes) : 0;
    const std::uint8_t* const words = bytes + steps * vectorBytes;
    BitSum sum;
    std::uint64_t a = 0, b = 0, c = 0, d = 0;
    for (std::size_t step = 0; step < steps; ++step) {
        sum.add16(bytes + step * vectorBytes);
        const std::uint8_t* at = words + step * wordBytes;
        for (std::size_t k = 0; k < wordBytes; k += 32, at += 32)
            addBitsAt(a, at), addBitsAt(b, at + 8), addBitsAt(c, at + 16), addBitsAt(d, at + 24);
    }
    std::size_t i = steps * (vectorBytes + wordBytes);
    for (; i + vectorBytes <= count; i += vectorBytes)
        sum.add16(bytes + i);
    return sum.total() + (a + b) + (c + d) + words::countEachWord(bytes + i, count - i);
}

struct Either {
    static Vector of(Vector a, Vector b) { return _mm256_or_si256(a, b); }
    static std::uint64_t of(std::uint64_t a, std::uint64_t b) { return a | b; }
};
struct Both {
    static Vector of(Vector a, Vector b) { return _mm256_and_si256(a, b); }
    static std::uint64_t of(std::uint64_t a, std::uint64_t b) { return a & b; }
};
struct FirstOnly {
    static Vector of(Vector a, Vector b) { return _mm256_andnot_si256(b, a); }
    static std::uint64_t of(std::uint64_t a, std::uint64_t b) { return a & ~b; }
};

/// r := Op(a, b), four vectors a step, stored whole into r's lines (a store across two lines
/// costs both). A result larger than the last-level cache is stored past the cache: it would only
/// push the operands out.
template <class Op>
void combine(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* r, std::size_t count) {
    const auto scalar = [](std::uint64_t x, std::uint64_t y) { return Op::of(x, y); };
    std::size_t i = std::min(count, (width - reinterpret_cast<std::uintptr_t>(r) % width) % width);
    words::combine(a, b, r, i, scalar);
    const auto step = [&](auto store) {
        for (; i + 4 * width <= count; i += 4 * width)
            for (std::size_t k = 0; k < 4; ++k) {
                const std::size_t at = i + k * width;
                store(at, Op::of(load(a + at), load(b + at)));
            }
        for (; i + width <= count; i += width)
            store(i, Op::of(load(a + i), load(b + i)));
    };
    if (count >= lastLevelCacheBytes()) {
        step([r](std::size_t at, Vector v) {
            _mm256_stream_si256(reinterpret_cast<Vector*>(r + at), v);
        });
        _mm_sfence();
    } else {
        step([r](std::size_t at, Vector v) {
            _mm256_store_si256(reinterpret_cast<Vector*>(r + at), v);
        });
    }
    words::combine(a + i, b + i, r + i, count - i, scalar);
}

bool same(const std::uint8_t* a, const std::uint8_t* b, std::size_t count) {
    std::size_t i = 0;
    for (; i + 4 * width <= count; i += 4 * width) {
        Vector differ = _mm256_setzero_si256();
        for (std::size_t k = 0; k < 4; ++k)
            differ = _mm256_or_si256(
                differ, _mm256_xor_si256(load(a + i + k * width), load(b + i + k * width)));
        if (!isZero(differ))
            return false;
    }
    return words::same(a + i, b + i, count - i);
}

bool allZero(const std::uint8_t* bytes, std::size_t count) {
    std::size_t i = 0;
    for (; i + 4 * width <= count; i += 4 * width) {
        const Vector any = _mm256_or_si256(
            _mm256_or_si256(load(bytes + i), load(bytes + i + width)),
            _mm256_or_si256(load(bytes + i + 2 * width), load(bytes + i + 3 * width)));
        if (!isZero(any))
            return false;
    }
    return words::allZero(bytes + i, count - i);
}

/// Eight lines a step: their bits counted by carry-save adders, their words tested for members.
std::uint64_t countLines(const std::uint8_t* bytes, std::size_t from, std::size_t to,
                         WordMap* map) {
    BitSum sum;
    std::size_t j = from;
    const Vector zero = _mm256_setzero_si256();
    for (; j + 8 <= to; j += 8) {
        const std::uint8_t* at = bytes + j * 64;
        sum.add16(at);
        // Each line's words: a bit of the mask for each that is zero, inverted.
        for (unsigned k = 0; k < 8; ++k) {
            const auto low = static_cast<unsigned>(_mm256_movemask_pd(
                _mm256_castsi256_pd(_mm256_cmpeq_epi64(load(at + 64 * k), zero))));
            const auto high = static_cast<unsigned>(_mm256_movemask_pd(
                _mm256_castsi256_pd(_mm256_cmpeq_epi64(load(at + 64 * k + width), zero))));
            map[j - from + k] = static_cast<WordMap>(~(low | high << 4));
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
    // Words without an edge, a bit for each: those whose every bit is the last of the word before.
    const auto calm = [](const std::uint8_t* at) {
        const Vector lastBits = _mm256_cmpgt_epi64(_mm256_setzero_si256(), load(at - 8));
        return static_cast<unsigned>(
            _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(load(at), lastBits))));
    };
    for (; j < to; ++j) {
        const std::uint8_t* at = bytes + j * 64;
        map[j - from] = static_cast<WordMap>(~(calm(at) | calm(at + width) << 4));
    }
}

// ---- The texts' numbers ---------------------------------------------------------------------

/// Each 64-bit lane holding g below 10000 in all four of its 16-bit units: its four digits as
/// characters, the first in the lowest unit. Unit k first becomes q = g / 10^(3-k), by
/// multiplying high halves; its digit is then q less ten times unit k - 1's q.
OMNIUMS_ALWAYS_INLINE Vector fourDigits(Vector g) {
    const Vector divisors = _mm256_setr_epi16(8389, 5243, 6554, 0, 8389, 5243, 6554, 0, 8389, 5243,
                                              6554, 0, 8389, 5243, 6554, 0);
    const Vector shifts = _mm256_setr_epi16(512, 8192, 0, 0, 512, 8192, 0, 0, 512, 8192, 0, 0, 512,
                                            8192, 0, 0); // >> 7 and >> 3
    const Vector high = _mm256_mulhi_epu16(g, divisors);
    Vector q = _mm256_blend_epi16(_mm256_mulhi_epu16(high, shifts), high, 0x44);
    q = _mm256_blend_epi16(q, g, 0x88);
    const Vector tens = _mm256_mullo_epi16(_mm256_slli_epi64(q, 16), _mm256_set1_epi16(10));
    return _mm256_add_epi16(_mm256_sub_epi16(q, tens), _mm256_set1_epi16(u'0'));
}

/// The eight digits (leading zeros kept) of four numbers below 10^8, a number to each 128-bit
/// half: numbers 0 and 2 in even, 1 and 3 in odd.
OMNIUMS_ALWAYS_INLINE void eightDigits(__m128i numbers, Vector& even, Vector& odd) {
    const Vector n = _mm256_cvtepu32_epi64(numbers);
    const Vector high = _mm256_srli_epi64(_mm256_mul_epu32(n, _mm256_set1_epi64x(0xD1B71759)), 45);
    const Vector low = _mm256_sub_epi64(n, _mm256_mul_epu32(high, _mm256_set1_epi64x(10000)));
    const Vector spread = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9, 0, 1, 0,
                                           1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9);
    const Vector a = fourDigits(_mm256_shuffle_epi8(high, spread));
    const Vector b = fourDigits(_mm256_shuffle_epi8(low, spread));
    even = _mm256_unpacklo_epi64(a, b);
    odd = _mm256_unpackhi_epi64(a, b);
}

/// Byte shuffles that move the last k digits of eight to the front of a 128-bit half, zeros
/// after them, for k = 1 to 8.
struct LastDigits {
    std::uint8_t shuffle[9][16];
};

constexpr LastDigits lastDigits = [] {
    LastDigits table{};
    for (unsigned k = 1; k <= 8; ++k)
        for (unsigned byte = 0; byte < 16; ++byte) {
            const unsigned from = byte + 2 * (8 - k);
            table.shuffle[k][byte] = static_cast<std::uint8_t>(from < 16 ? from : 0x80);
        }
    return table;
}();

/// For writing a range "first..last," of numbers of k digits (k = 1 to 8) from their eight digits
/// each, the first's in both 128-bit halves of one vector, the last's in both of another: the byte
/// shuffles that take the digits of each into place, the low half for the range's first eight
/// units, the high half for the next eight, and the punctuation among them.
struct RangeItems {
    std::uint8_t first[9][32];
    std::uint8_t last[9][32];
    std::uint16_t punctuation[9][16];
};

constexpr RangeItems rangeItems = [] {
    RangeItems table{};
    for (unsigned k = 1; k <= 8; ++k)
        for (unsigned unit = 0; unit < 16; ++unit) {
            for (unsigned b = 0; b < 2; ++b) {
                const unsigned byte = 2 * (unit % 8) + b + (unit < 8 ? 0 : 16);
                const unsigned inFirst = unit < k ? 2 * (8 - k + unit) + b : 0x80;
                const unsigned inLast =
                    unit >= k + 2 && unit < 2 * k + 2 ? 2 * (8 - k + unit - k - 2) + b : 0x80;
                table.first[k][byte] = static_cast<std::uint8_t>(inFirst);
                table.last[k][byte] = static_cast<std::uint8_t>(inLast);
            }
            if (unit == k || unit == k + 1)
                table.punctuation[k][unit] = u'.';
            if (unit == 2 * k + 2)
                table.punctuation[k][unit] = u',';
        }
    return table;
}();

struct Vectors {
    static constexpr std::size_t batch = 4;

    /// Eight lines at once: the masks of their words gathered in a register.
    static std::uint64_t runEdges(const std::uint8_t* bytes, std::size_t from, std::size_t count) {
        if (from == 0 || count < 8) {
            std::uint8_t lines[8] = {};
            markRunEdges(bytes, from, from + count, lines);
            return mapBits(lines, 0);
        }
        std::uint64_t calm = 0; // words without an edge
        const std::uint8_t* at = bytes + from * 64;
        for (unsigned k = 0; k < 16; ++k, at += width) {
            const Vector lastBits = _mm256_cmpgt_epi64(_mm256_setzero_si256(), load(at - 8));
            calm |= std::uint64_t{static_cast<unsigned>(_mm256_movemask_pd(
                        _mm256_castsi256_pd(_mm256_cmpeq_epi64(load(at), lastBits))))}
                    << (4 * k);
        }
        return ~calm;
    }

    static std::uint64_t heldWords(const std::uint8_t* bytes, std::size_t line) {
        std::uint64_t empty = 0;
        const std::uint8_t* at = bytes + line * 64;
        for (unsigned k = 0; k < 16; ++k, at += width)
            empty |= std::uint64_t{static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(
                         _mm256_cmpeq_epi64(load(at), _mm256_setzero_si256()))))}
                     << (4 * k);
        return ~empty;
    }

    /// Four without a branch, by bit scans that need no check for an empty word.
    static std::uint32_t* fewIndices(std::uint32_t* out, std::uint32_t base, std::uint64_t bits) {
        return texts::decodeBits<4, true>(out, base, bits);
    }

    static std::uint32_t* indices(std::uint32_t* out, std::uint32_t base, std::uint64_t bits) {
        return texts::decodeBits<8>(out, base, bits); // about four in a sparse set
    }

    static constexpr std::size_t rangeBatch = 4;

    /// Four items: the digits of their firsts and lasts found two ranges at a time, each item then
    /// shuffled together from them with its punctuation and stored whole (its units past the
    /// sixteenth apart). Null, with nothing written, where one is a single member or their numbers
    /// are not all of one length up to eight digits.
    static char16_t* writeRanges(char16_t* out, const std::uint32_t* changes) {
        // A last for each end: one less in the upper half of each 64-bit lane.
        const Vector numbers =
            _mm256_sub_epi32(load(reinterpret_cast<const std::uint8_t*>(changes)),
                             _mm256_set1_epi64x(std::int64_t{1} << 32));
        const Vector single = _mm256_cmpeq_epi32(_mm256_srli_epi64(numbers, 32), numbers);
        if ((_mm256_movemask_ps(_mm256_castsi256_ps(single)) & 0x55) != 0)
            return nullptr;
        const unsigned digits = decimalDigits(changes[0]);
        if (digits > 8 || changes[7] > bandEnd(digits))
            return nullptr;
        const Vector first = load(rangeItems.first[digits]);
        const Vector last = load(rangeItems.last[digits]);
        const Vector punctuation =
            load(reinterpret_cast<const std::uint8_t*>(rangeItems.punctuation[digits]));
        const unsigned units = 2 * digits + 3;
        for (unsigned half = 0; half < 2; ++half) {
            Vector firsts, lasts;
            eightDigits(half == 0 ? _mm256_castsi256_si128(numbers)
                                  : _mm256_extracti128_si256(numbers, 1),
                        firsts, lasts);
            // Each range's first and last, its 128-bit halves in both halves.
            const Vector spread[2][2] = {
                {_mm256_permute4x64_epi64(firsts, 0x44), _mm256_permute4x64_epi64(lasts, 0x44)},
                {_mm256_permute4x64_epi64(firsts, 0xEE), _mm256_permute4x64_epi64(lasts, 0xEE)}};
            for (unsigned r = 0; r < 2; ++r) {
                const Vector f = spread[r][0];
                const Vector l = spread[r][1];
                const Vector item = _mm256_or_si256(
                    _mm256_or_si256(_mm256_shuffle_epi8(f, first), _mm256_shuffle_epi8(l, last)),
                    punctuation);
                if (units <= 8)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(item));
                else
                    _mm256_storeu_si256(reinterpret_cast<Vector*>(out), item);
                if (digits == 7) {
                    out[16] = u',';
                } else if (digits == 8) { // the last's two last digits, then the comma
                    const auto tail = static_cast<std::uint32_t>(_mm256_extract_epi32(l, 3));
                    std::memcpy(out + 16, &tail, sizeof tail);
                    out[18] = u',';
                }
                out += units;
            }
        }
        return out;
    }

    /// Stores each number's digits from its 128-bit half, then its separator.
    static char16_t* writeBatch(char16_t* out, const std::uint32_t* numbers, unsigned digits,
                                texts::Separator separator) {
        std::uint32_t low[4];
        unsigned lead = 0; // digits before the last eight
        if (digits > 8) {
            lead = digits - 8;
            for (unsigned k = 0; k < 4; ++k) {
                const std::uint32_t top = numbers[k] / 100000000;
                low[k] = numbers[k] - top * 100000000;
            }
        } else {
            std::memcpy(low, numbers, sizeof low);
        }
        Vector even, odd;
        eightDigits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low)), even, odd);
        if (digits < 8) {
            const Vector shuffle = _mm256_broadcastsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(lastDigits.shuffle[digits])));
            even = _mm256_shuffle_epi8(even, shuffle);
            odd = _mm256_shuffle_epi8(odd, shuffle);
        }
        const __m128i halves[4] = {_mm256_castsi256_si128(even), _mm256_castsi256_si128(odd),
                                   _mm256_extracti128_si256(even, 1),
                                   _mm256_extracti128_si256(odd, 1)};
        for (unsigned k = 0; k < 4; ++k) {
            if (lead != 0) {
                const std::uint32_t top = numbers[k] / 100000000;
                const std::uint32_t pair = digitPairs[top] >> (lead == 1 ? 16 : 0);
                std::memcpy(out, &pair, sizeof pair);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + lead), halves[k]);
            std::memcpy(out + digits, separator.units, sizeof separator.units);
            out += digits + separator.length;
        }
        return out;
    }
};

} // namespace

const Kernels kernels = {
    .path = Path::avx2,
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

} // namespace Omniums::detail::avx2
OMNIUMS_TARGET_END
#endif
