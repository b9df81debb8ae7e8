// Walks over the members of a set, found with bit scans on 64-bit words. Everything
// here is inlined into its caller, so that a kernel compiled for an instruction path gets the
// path's bit scans.
#pragma once

#include "detail.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Omniums::detail {

/// Word w of a set of length bytes as its members see it: bit k is member 64*w + k. The last,
/// partial word is padded with zero bytes.
OMNIUMS_ALWAYS_INLINE std::uint64_t memberWord(const std::uint8_t* bytes, std::size_t length,
                                               std::size_t w) {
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

/// Word w of the set's whole words as its members see it.
OMNIUMS_ALWAYS_INLINE std::uint64_t wholeWord(const std::uint8_t* bytes, std::size_t w) {
    std::uint64_t word = loadWord(bytes + w * 8);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

/// Whether a run of members starts or ends in word, or at its first bit after word before it:
/// word is neither empty nor full, or its first bit differs from before's last. That is, unless
/// every bit of word is before's last bit.
OMNIUMS_ALWAYS_INLINE bool holdsRunEdge(std::uint64_t before, std::uint64_t word) {
    return word != 0 - (before >> 63);
}

/// The place of the lowest member of a word that holds one.
OMNIUMS_ALWAYS_INLINE unsigned lowest(std::uint64_t word) {
    return static_cast<unsigned>(std::countr_zero(word));
}

/// Every word of a set that holds a member, ascending, found 32 bytes a step: a step without
/// members costs one test.
class BlockWords {
public:
    BlockWords(const std::uint8_t* bytes, std::size_t length)
        : bytes_(bytes), length_(length), whole_(length / 8), words_((length + 7) / 8) {}

    /// The next word with a member: its index in w, its members in word; false after the last.
    OMNIUMS_ALWAYS_INLINE bool next(std::size_t& w, std::uint64_t& word) {
        while (held_ == 0) {
            base_ = next_;
            if (next_ + 4 <= whole_) {
                const std::uint8_t* at = bytes_ + next_ * 8;
                const std::uint64_t a = loadWord(at), b = loadWord(at + 8);
                const std::uint64_t c = loadWord(at + 16), d = loadWord(at + 24);
                next_ += 4;
                if ((a | b | c | d) != 0)
                    held_ = unsigned{a != 0} | unsigned{b != 0} << 1 | unsigned{c != 0} << 2 |
                            unsigned{d != 0} << 3;
            } else if (next_ < words_) {
                held_ = memberWord(bytes_, length_, next_++) != 0 ? 1u : 0u;
            } else {
                return false;
            }
        }
        w = base_ + lowest(held_);
        held_ &= held_ - 1;
        word = memberWord(bytes_, length_, w);
        return true;
    }

private:
    const std::uint8_t* bytes_;
    std::size_t length_;
    std::size_t whole_;    // words wholly inside the set
    std::size_t words_;    // words, the last perhaps partial
    std::size_t next_ = 0; // the first word not yet read
    std::size_t base_ = 0; // the word that bit 0 of held_ stands for
    unsigned held_ = 0;    // words with members not yet handed out
};

/// Calls visit(n) for every member n that the words of source hold, ascending.
template <class Words, class Visit>
OMNIUMS_ALWAYS_INLINE void forEachMemberIn(Words& source, Visit&& visit) {
    std::size_t w = 0;
    std::uint64_t word = 0;
    while (source.next(w, word)) {
        const std::uint64_t base = std::uint64_t{w} * 64;
        do {
            visit(base + lowest(word));
            word &= word - 1;
        } while (word != 0);
    }
}

/// forEachMemberIn over every word of the set.
template <class Visit>
OMNIUMS_ALWAYS_INLINE void forEachMember(const std::uint8_t* bytes, std::size_t length,
                                         Visit&& visit) {
    BlockWords words(bytes, length);
    forEachMemberIn(words, visit);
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

} // namespace Omniums::detail
