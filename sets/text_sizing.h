// The texts' sizing passes and what they leave for the writing walk: a map of the lines that
// hold members, and the runs themselves while they are few.
#pragma once

#include "detail.h"
#include "kernels.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace Omniums::detail {

/// Memory of the calling thread for one kind of working data of the texts, kept from call to
/// call at the largest size asked for: fresh pages cost the kernel a fault each, which for a set
/// of few runs costs more than the rest of the writing. Null where it cannot be had.
std::uint64_t* lineScratch(std::size_t count);
std::uint32_t* runScratch(int kind, std::size_t count);

/// A map of a set's 64-byte lines (LineBits), zeroed. Small maps live on the stack, large ones
/// in the thread's scratch memory; get() is null when that cannot be had.
class LineMap {
public:
    explicit LineMap(std::size_t length) {
        const std::size_t count = ((length + 7) / 8 + 511) / 512;
        if (count <= std::size(local_)) {
            std::fill_n(local_, count, LineBits{0});
            words_ = local_;
        } else {
            words_ = lineScratch(count);
            if (words_ != nullptr)
                std::fill_n(words_, count, LineBits{0});
        }
    }
    LineMap(const LineMap&) = delete;
    LineMap& operator=(const LineMap&) = delete;

    LineBits* get() const { return words_; }

private:
    LineBits local_[32]; // sets up to 128 KiB
    LineBits* words_ = nullptr;
};

OMNIUMS_ALWAYS_INLINE void markLine(LineBits* lines, std::size_t line) {
    lines[line / 64] |= LineBits{1} << (line % 64);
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
    OMNIUMS_ALWAYS_INLINE void add(std::uint64_t base, std::uint64_t starts, std::uint64_t ends) {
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

    OMNIUMS_ALWAYS_INLINE void addRun(std::uint64_t first, std::uint64_t last) {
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
    /// still fit; otherwise the runs are given up.
    bool grow(std::uint64_t reached);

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

/// The member list's exact length, marking in lines (where given) every whole line of the set
/// that holds a member.
std::size_t membersTextLengthMarking(const Kernels& k, const std::uint8_t* bytes,
                                     std::size_t length, LineBits* lines);

/// The constructor text's exact length, brackets included, marking in lines (where given) at
/// least every line where a run starts, and keeping the runs in runs (where given) while they fit
/// there.
std::size_t constructorTextLengthMarking(const Kernels& k, const std::uint8_t* bytes,
                                         std::size_t length, LineBits* lines, RunList* runs);

} // namespace Omniums::detail
