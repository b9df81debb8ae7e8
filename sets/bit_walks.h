// Walks over the members and runs of a set, found with bit scans on 64-bit words. Everything
// here is inlined into its caller, so that a kernel compiled for an instruction path gets the
// path's bit scans.
#pragma once

#include "detail.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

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

    /// Hands out no word up to w from now on (a run went on into the words after one handed out).
    OMNIUMS_ALWAYS_INLINE void skipPast(std::size_t w) {
        if (w + 1 >= next_) {
            held_ = 0;
            next_ = w + 1;
        } else {
            held_ &= ~0u << (w + 1 - base_);
        }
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

/// The words of a set that hold members, ascending, found through a map of its 64-byte lines
/// (bit j % 64 of word j / 64 for the bytes from 64 j) in which every whole line with a member
/// is marked: the words of the marked lines, then those after the last whole line.
class MarkedWords {
public:
    MarkedWords(const std::uint8_t* bytes, std::size_t length, const std::uint64_t* lines)
        : bytes_(bytes), length_(length), lines_(lines), wholeLines_(length / 64),
          mapWords_((wholeLines_ + 63) / 64), words_((length + 7) / 8), tail_(wholeLines_ * 8),
          bits_(mapWords_ == 0 ? 0 : lines[0]) {
        prefetchUpTo(0);
    }

    OMNIUMS_ALWAYS_INLINE bool next(std::size_t& w, std::uint64_t& word) {
        while (held_ == 0) {
            while (bits_ == 0) {
                if (++q_ >= mapWords_)
                    return nextInTail(w, word);
                bits_ = lines_[q_];
                prefetchUpTo(q_);
            }
            line_ = q_ * 64 + lowest(bits_);
            bits_ &= bits_ - 1;
            if (line_ >= wholeLines_) { // a mark of the last, partial line
                bits_ = 0;
                q_ = mapWords_;
                return nextInTail(w, word);
            }
            held_ = heldWords(line_);
        }
        w = line_ * 8 + lowest(held_);
        held_ &= held_ - 1;
        word = memberWord(bytes_, length_, w);
        return true;
    }

    OMNIUMS_ALWAYS_INLINE void skipPast(std::size_t w) {
        const std::size_t after = w + 1;
        const std::size_t line = after / 8;
        if (line >= wholeLines_) {
            held_ = 0;
            bits_ = 0;
            q_ = mapWords_;
            tail_ = tail_ > after ? tail_ : after;
            return;
        }
        if (line != line_) { // a line further on: its words are read whether marked or not
            line_ = line;
            held_ = heldWords(line);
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

    OMNIUMS_ALWAYS_INLINE unsigned heldWords(std::size_t line) const {
        const std::uint8_t* at = bytes_ + line * 64;
        unsigned held = 0;
        for (unsigned k = 0; k < 8; ++k)
            held |= unsigned{loadWord(at + 8 * k) != 0} << k;
        return held;
    }

    /// Asks for the marked lines of the map's words up to q + prefetchedWords.
    OMNIUMS_ALWAYS_INLINE void prefetchUpTo(std::size_t q) {
        const std::size_t end =
            q + prefetchedWords + 1 < mapWords_ ? q + prefetchedWords + 1 : mapWords_;
        for (prefetched_ = prefetched_ > q ? prefetched_ : q; prefetched_ < end; ++prefetched_) {
            for (std::uint64_t marks = lines_[prefetched_]; marks != 0; marks &= marks - 1) {
                const std::size_t line = prefetched_ * 64 + lowest(marks);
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

/// Calls visit(first, last) for every maximal run of consecutive members, ascending, starting
/// from the words of source; a single member is a run with first == last. A run's end is found
/// on the inverted word, reading on while the run fills whole words. A visit that returns a
/// Boolean stops the walk by returning false.
template <class Words, class Visit>
OMNIUMS_ALWAYS_INLINE void forEachRunIn(Words& source, const std::uint8_t* bytes,
                                        std::size_t length, Visit&& visit) {
    const auto report = [&visit](std::uint64_t first, std::uint64_t last) {
        if constexpr (std::is_same_v<decltype(visit(first, last)), bool>)
            return visit(first, last);
        else
            return visit(first, last), true;
    };
    const std::size_t words = (length + 7) / 8;
    std::size_t w = 0;
    std::uint64_t word = 0;
    while (source.next(w, word)) {
        if ((word & (word << 1)) == 0 && (word >> 63) == 0) {
            // Lone members only, the last not at the word's end: each is a run of its own.
            const std::uint64_t base = std::uint64_t{w} * 64;
            do {
                const std::uint64_t n = base + lowest(word);
                if (!report(n, n))
                    return;
                word &= word - 1;
            } while (word != 0);
            continue;
        }
        const std::size_t handed = w;
        do {
            const unsigned startBit = lowest(word);
            const std::uint64_t first = std::uint64_t{w} * 64 + startBit;
            // Non-members at or above the run's first bit.
            std::uint64_t gaps = ~word & (~std::uint64_t{0} << startBit);
            while (gaps == 0) {
                if (++w >= words) {
                    report(first, std::uint64_t{w} * 64 - 1);
                    return;
                }
                word = memberWord(bytes, length, w);
                gaps = ~word;
            }
            const unsigned endBit = lowest(gaps);
            if (!report(first, std::uint64_t{w} * 64 + endBit - 1))
                return;
            word &= ~std::uint64_t{0} << endBit;
        } while (word != 0);
        if (w != handed)
            source.skipPast(w);
    }
}

/// forEachMemberIn over every word of the set.
template <class Visit>
OMNIUMS_ALWAYS_INLINE void forEachMember(const std::uint8_t* bytes, std::size_t length,
                                         Visit&& visit) {
    BlockWords words(bytes, length);
    forEachMemberIn(words, visit);
}

/// forEachRunIn over every word of the set.
template <class Visit>
OMNIUMS_ALWAYS_INLINE void forEachRun(const std::uint8_t* bytes, std::size_t length,
                                      Visit&& visit) {
    BlockWords words(bytes, length);
    forEachRunIn(words, bytes, length, visit);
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
