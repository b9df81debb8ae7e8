// The texts' exact lengths, found before they are allocated: from popcounts per band of numbers
// of equal decimal length, or from a walk over the runs where they are few.
#include "text_sizing.h"

#include "bit_walks.h"
#include "decimal.h"
#include "word_kernels.h"

#include <memory>
#include <new>

namespace Omniums::detail {

namespace {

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

/// Members among the bits of byte below bit.
std::uint64_t membersBelow(std::uint8_t byte, unsigned bit) {
    return static_cast<std::uint64_t>(
        std::popcount(static_cast<unsigned>(byte & ((1u << bit) - 1))));
}

/// Exact length of the member list of a set of length bytes, from its members per band of equal
/// decimal length. membersBefore(b) gives the members in the first b bytes; it is called with b
/// rising, so that it can count on from where it stopped.
template <class MembersBefore>
std::size_t membersTextLengthByBands(const std::uint8_t* bytes, std::size_t length,
                                     MembersBefore membersBefore) {
    const std::uint64_t capacity = std::uint64_t{length} * 8;
    std::uint64_t total = 0;
    std::uint64_t chars = 0;
    std::uint64_t bandStart = 0; // numbers below it are counted
    std::uint64_t bandEnd = 10;
    for (unsigned digits = 1; bandStart < capacity; ++digits, bandEnd *= 10) {
        const std::uint64_t end = std::min(bandEnd, capacity);
        const auto whole = static_cast<std::size_t>(end / 8);
        std::uint64_t below = membersBefore(whole);
        if (end % 8 != 0)
            below += membersBelow(bytes[whole], static_cast<unsigned>(end % 8));
        chars += (below - total) * (digits + 2);
        total = below;
        bandStart = end;
    }
    return total == 0 ? 0 : static_cast<std::size_t>(chars - 2);
}

/// Run starts and long-run ends among the numbers [from, to), to <= 8 * length.
RunTally tallyRuns(const Kernels& k, const std::uint8_t* bytes, std::size_t length,
                   std::uint64_t from, std::uint64_t to, LineBits* lines, RunList* runs) {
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
        words::tallyWord(tally, i, word, i == 0 ? 0 : memberWord(bytes, length, i - 1),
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
        k.tallyWords(bytes, bulkFrom, bulkTo, tally, lines, runs);
        i = bulkTo;
    }
    for (; i < end; ++i)
        partial(i);
    return tally;
}

} // namespace

std::uint64_t* lineScratch(std::size_t count) {
    return scratch<std::uint64_t, 0>(count);
}

std::uint32_t* runScratch(int kind, std::size_t count) {
    return kind == 0 ? scratch<std::uint32_t, 1>(count) : scratch<std::uint32_t, 2>(count);
}

bool RunList::grow(std::uint64_t reached) {
    // Straight to the most that is kept: the buffers are the thread's, kept from call to call.
    const std::size_t wanted = limit_;
    const bool fits = reached != 0 && wanted > capacity_ &&
                      std::uint64_t{firstCount_} * capacityBits_ / reached <= limit_;
    std::uint32_t* const firsts = fits ? runScratch(0, wanted) : nullptr;
    std::uint32_t* const lasts = firsts != nullptr ? runScratch(1, wanted) : nullptr;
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

std::size_t membersTextLengthMarking(const Kernels& k, const std::uint8_t* bytes,
                                     std::size_t length, LineBits* lines) {
    if (lines == nullptr) {
        std::size_t countedBytes = 0;
        std::uint64_t countedMembers = 0; // members in the first countedBytes bytes
        return membersTextLengthByBands(bytes, length, [&](std::size_t whole) {
            countedMembers += k.count(bytes + countedBytes, whole - countedBytes);
            countedBytes = whole;
            return countedMembers;
        });
    }
    std::size_t countedLines = 0;
    std::uint64_t countedMembers = 0; // members in the first countedLines lines
    return membersTextLengthByBands(bytes, length, [&](std::size_t whole) {
        const std::size_t line = whole / 64;
        countedMembers += k.countLines(bytes, countedLines, line, lines);
        countedLines = line;
        return countedMembers + k.count(bytes + line * 64, whole - line * 64);
    });
}

std::size_t constructorTextLengthMarking(const Kernels& k, const std::uint8_t* bytes,
                                         std::size_t length, LineBits* lines, RunList* runs) {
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
            return static_cast<std::size_t>(items > 1 ? chars + items - 1 : chars); // commas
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
        const RunTally tally = tallyRuns(k, bytes, length, bandStart, end, lines, runs);
        chars += tally.starts * (digits + 1) + tally.longEnds * (digits + 2);
        items += tally.starts;
        bandStart = end;
    }
    return static_cast<std::size_t>(items == 0 ? chars : chars - 1); // no comma after the last
}

std::size_t membersTextLength(const std::uint8_t* bytes, std::size_t length) {
    LineMap lines(length);
    return membersTextLengthMarking(kernels(), bytes, length, lines.get());
}

std::size_t constructorTextLength(const std::uint8_t* bytes, std::size_t length) {
    LineMap lines(length);
    RunList runs(length);
    return constructorTextLengthMarking(kernels(), bytes, length, lines.get(), &runs);
}

} // namespace Omniums::detail
