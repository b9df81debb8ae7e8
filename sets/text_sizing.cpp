// The texts' exact lengths, found before they are allocated: from popcounts per band of numbers
// of equal decimal length, or from a walk over the runs where they are few.
#include "text_sizing.h"

#include "bit_walks.h"
#include "decimal.h"
#include "word_kernels.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace Omniums::detail {

namespace {

/// The calling thread's block of one kind, grown to count items where it is smaller, keeping its
/// first kept items; null where it cannot be had (the block then stays as it was).
template <class T, int kind>
T* scratch(std::size_t count, std::size_t kept = 0) {
    struct Block {
        std::unique_ptr<T[]> items;
        std::size_t count = 0;
    };
    thread_local Block block;
    if (block.count < count) {
        std::unique_ptr<T[]> grown(new (std::nothrow) T[count]);
        if (grown == nullptr)
            return nullptr;
        std::copy_n(block.items.get(), std::min(kept, block.count), grown.get());
        block.items = std::move(grown);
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
std::uint64_t membersTextLengthByBands(const std::uint8_t* bytes, std::size_t length,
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
    return total == 0 ? 0 : chars - 2;
}

/// Run starts and long-run ends among the numbers [from, to), to <= 8 * length.
RunTally tallyRuns(const Kernels& k, const std::uint8_t* bytes, std::size_t length,
                   std::uint64_t from, std::uint64_t to) {
    RunTally tally;
    const std::size_t words = (length + 7) / 8;
    const std::size_t whole = length / 8;
    const auto partial = [&](std::size_t i) {
        const std::uint64_t start = std::uint64_t{i} * 64;
        const std::uint64_t low =
            start < from ? ~std::uint64_t{0} << (from - start) : ~std::uint64_t{0};
        const std::uint64_t high =
            start + 64 > to ? ~std::uint64_t{0} >> (start + 64 - to) : ~std::uint64_t{0};
        words::tallyWord(tally, memberWord(bytes, length, i),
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
        k.tallyWords(bytes, bulkFrom, bulkTo, tally);
        i = bulkTo;
    }
    for (; i < end; ++i)
        partial(i);
    return tally;
}

} // namespace

namespace {

/// Bit k for each byte k of bytes that is not zero.
unsigned linesHeld(std::uint64_t bytes) {
    std::uint64_t held = bytes | bytes >> 4;
    held |= held >> 2;
    held |= held >> 1;
    // The low bit of each byte, gathered into the top byte.
    return static_cast<unsigned>(((held & 0x0101010101010101) * 0x0102040810204080) >> 56);
}

/// Whether a list may grow to bytes. Lists grow four times their room at a time, in the thread's
/// buffers, kept from call to call: fresh pages cost the kernel a fault each. A large step is
/// weighed first, as every large allocation is.
bool mayGrowTo(std::size_t bytes) {
    if (bytes < (std::size_t{1} << 20))
        return true;
    try {
        ensureMemoryFor(bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace

std::uint8_t* mapScratch(std::size_t count) {
    return scratch<std::uint8_t, 0>(count);
}

std::uint32_t* runScratch(std::size_t count, std::size_t kept) {
    return scratch<std::uint32_t, 1>(count, kept);
}

std::uint32_t* amongScratch(std::size_t count, std::size_t kept) {
    return scratch<std::uint32_t, 2>(count, kept);
}

std::uint32_t* memberScratch(std::size_t count, std::size_t kept) {
    return scratch<std::uint32_t, 3>(count, kept);
}

bool MemberList::roomFor(std::uint64_t wanted, std::uint64_t numbers) {
    // Past a few thousand, more than one member for each 256 numbers walked gives up early: the
    // map's walk then costs less than keeping them.
    if (wanted > limit_ || (wanted > 4096 && wanted * 256 > numbers)) {
        giveUp();
        return false;
    }
    if (wanted + 4 <= capacity_)
        return true;
    const auto room = static_cast<std::size_t>(
        std::max<std::uint64_t>(
            std::min<std::uint64_t>(limit_, 4 * std::max<std::uint64_t>(wanted, 1024)), wanted) +
        4);
    members_ = mayGrowTo(room * sizeof(std::uint32_t)) ? memberScratch(room, count_) : nullptr;
    if (members_ == nullptr) {
        giveUp();
        capacity_ = 0;
        return false;
    }
    capacity_ = room;
    return true;
}

void MemberList::addLines(const Kernels& k, const std::uint8_t* bytes, std::size_t lines) {
    std::size_t from = 0;
    std::uint64_t needed = 0; // by the lines where the decoder stopped
    while (from < lines && roomFor(count_ + needed, std::uint64_t{from} * 512 + 64 * 512)) {
        std::uint32_t* out = members_ + count_;
        from = k.decodeLines(bytes, from, lines, out, members_ + capacity_, needed);
        count_ = static_cast<std::size_t>(out - members_);
    }
}

void MemberList::addTail(const std::uint8_t* bytes, std::size_t length) {
    const std::size_t words = (length + 7) / 8;
    for (std::size_t w = length / 64 * 8; kept_ && w < words; ++w) {
        std::uint64_t word = memberWord(bytes, length, w);
        if (word == 0 || !roomFor(count_ + static_cast<std::size_t>(std::popcount(word)),
                                  std::uint64_t{length} * 8))
            continue;
        for (; word != 0; word &= word - 1)
            members_[count_++] = static_cast<std::uint32_t>(w * 64 + lowest(word));
    }
}

MemberMapSpace::MemberMapSpace(std::size_t length, std::size_t limit) {
    const std::size_t lines = length / 64;
    perLine_ = lines > limit;
    const std::size_t count = (perLine_ ? lines / 8 : lines) + 8;
    bits_ = count <= sizeof local_ ? local_ : mapScratch(count);
    if (perLine_ && bits_ != nullptr)
        std::memset(bits_, 0, count);
}

std::uint64_t MemberMapSpace::countLines(const Kernels& k, const std::uint8_t* bytes,
                                         std::size_t from, std::size_t to) {
    if (!perLine_)
        return k.countLines(bytes, from, to, bits_ + from);
    // A block at a time, each line's byte of the block's word map folded into a bit.
    constexpr std::size_t block = 256;
    WordMap words[block];
    std::uint64_t total = 0;
    for (std::size_t start = from; start < to; start += block) {
        const std::size_t end = std::min(to, start + block);
        total += k.countLines(bytes, start, end, words);
        std::size_t j = start;
        for (; j < end && j % 8 != 0; ++j)
            bits_[j / 8] =
                static_cast<std::uint8_t>(bits_[j / 8] | linesHeld(words[j - start]) << (j % 8));
        // Eight lines' bytes at a time: a bit for each byte that is not zero.
        for (; j + 8 <= end; j += 8)
            bits_[j / 8] = static_cast<std::uint8_t>(linesHeld(mapBits(words + (j - start), 0)));
        for (; j < end; ++j)
            bits_[j / 8] =
                static_cast<std::uint8_t>(bits_[j / 8] | linesHeld(words[j - start]) << (j % 8));
    }
    return total;
}

std::uint32_t* RunList::grow(std::size_t kept, std::size_t more) {
    if (!kept_ || kept > 2 * limit_) {
        giveUp();
        return nullptr;
    }
    const std::size_t wanted = kept + more;
    // Out of the list's own buffer, at once to room for 64 Ki numbers, or all the list may hold:
    // each step copies what is kept.
    constexpr std::size_t firstStep = std::size_t{1} << 16;
    const std::size_t room =
        std::max(wanted, std::min(std::max(4 * capacity_, firstStep), 2 * limit_ + more));
    const bool local = changes_ == local_;
    std::uint32_t* const grown =
        mayGrowTo(room * sizeof(std::uint32_t)) ? runScratch(room, local ? 0 : kept) : nullptr;
    if (grown == nullptr) {
        giveUp();
        return nullptr;
    }
    if (local)
        std::copy_n(local_, kept, grown);
    changes_ = grown;
    capacity_ = room;
    return changes_;
}

namespace {

/// Keeps the members of the set in members while they fit there; returns whether every one was
/// kept.
bool keepMembers(const Kernels& k, const std::uint8_t* bytes, std::size_t length,
                 MemberList& members) {
    members.addLines(k, bytes, length / 64);
    members.addTail(bytes, length);
    return members.kept();
}

} // namespace

std::uint64_t membersTextLengthMapping(const Kernels& k, const std::uint8_t* bytes,
                                       std::size_t length, MemberMapSpace& map, MemberList* keep) {
    if (keep != nullptr && keep->kept() && keepMembers(k, bytes, length, *keep)) {
        const std::uint32_t* const members = keep->data();
        const std::size_t count = keep->size();
        // Each member's digits and ", ", but the last's.
        return count == 0 ? 0 : numbersChars(members, members + count) + count - 2;
    }
    if (map.view().bits == nullptr) {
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
        countedMembers += map.countLines(k, bytes, countedLines, line);
        countedLines = line;
        return countedMembers + k.count(bytes + line * 64, whole - line * 64);
    });
}

namespace {

/// Whether b follows a at once.
constexpr auto neighbours = [](std::uint32_t a, std::uint32_t b) { return b == a + 1; };

/// The first of the ascending members [from, to) that the next member follows at once, or the
/// last when none does: sixteen pairs tested at once.
const std::uint32_t* firstNeighbours(const std::uint32_t* from, const std::uint32_t* to) {
#if defined(__GNUC__) || defined(__clang__)
    using Lanes = std::uint32_t __attribute__((vector_size(16)));
    // Each step between ascending members is at least 1; less 2, only that of neighbours has its
    // top bit set (members lie below 2^31). The lanes are copied in place: a function that
    // returned them would pass them differently where the processor has no vector registers.
    for (; to - from > 16; from += 16) {
        Lanes steps = {};
        for (int k = 0; k < 16; k += 4) {
            Lanes here, next;
            std::memcpy(&here, from + k, sizeof here);
            std::memcpy(&next, from + k + 1, sizeof next);
            steps |= next - here - 2;
        }
        if (((steps[0] | steps[1] | steps[2] | steps[3]) >> 31) != 0)
            break;
    }
#endif
    return std::adjacent_find(from, to, neighbours);
}

/// The runs of two or more among a list of members, each as the places of its first and last
/// member, in the thread's scratch memory.
class RunsAmong {
public:
    std::uint32_t* data() const { return runs_; }
    std::size_t size() const { return count_; }
    /// Whether every run met so far is kept.
    bool kept() const { return kept_; }

    void append(std::size_t first, std::size_t last) {
        if (!kept_)
            return;
        if (2 * count_ + 2 > capacity_) {
            const std::size_t room = std::max<std::size_t>(4 * capacity_, 256);
            runs_ =
                mayGrowTo(room * sizeof(std::uint32_t)) ? amongScratch(room, 2 * count_) : nullptr;
            kept_ = runs_ != nullptr;
            capacity_ = kept_ ? room : 0;
            if (!kept_)
                return;
        }
        runs_[2 * count_] = static_cast<std::uint32_t>(first);
        runs_[2 * count_ + 1] = static_cast<std::uint32_t>(last);
        ++count_;
    }

private:
    std::uint32_t* runs_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t count_ = 0;
    bool kept_ = true;
};

/// Members for each run of two or more among them, at least, for the runs to be kept on the
/// members: the writer meets each such run apart.
constexpr std::size_t membersForEachRunAmong = 64;

/// Keeps the runs of ascending members m (count of them, with the runs of two or more among
/// them) as changes.
void keepChanges(RunList& runs, const std::uint32_t* m, std::size_t count, const RunsAmong& among,
                 std::size_t items) {
    std::uint32_t* out = runs.reserve(0, 2 * items);
    if (out == nullptr)
        return;
    std::size_t i = 0;
    for (std::size_t r = 0; r <= among.size(); ++r) {
        const std::size_t first = r < among.size() ? among.data()[2 * r] : count;
        for (; i < first; ++i, out += 2) {
            out[0] = m[i];
            out[1] = m[i] + 1;
        }
        if (r < among.size()) {
            i = among.data()[2 * r + 1];
            out[0] = m[first];
            out[1] = m[i++] + 1;
            out += 2;
        }
    }
    runs.keep(items);
}

/// The constructor text's items for ascending members, each run of consecutive members one item:
/// their characters, a comma after each, in chars and their number in items. The runs are kept in
/// runs while they fit there: where the runs of two or more are few, as the members with those
/// runs among them.
void measureMemberRuns(MemberList& members, RunList& runs, std::uint64_t& chars,
                       std::uint64_t& items) {
    const std::uint32_t* const m = members.data();
    const std::uint32_t* const end = m + members.size();
    RunsAmong among;
    // Stretches of single members, each up to a run of two or more.
    std::uint64_t total = 0;
    std::uint64_t met = 0;
    for (const std::uint32_t* single = m; single != end;) {
        const std::uint32_t* const pair = firstNeighbours(single, end);
        total += numbersChars(single, pair);
        met += static_cast<std::uint64_t>(pair - single);
        if (pair == end)
            break;
        const std::uint32_t* last = pair + 1;
        while (last + 1 != end && neighbours(*last, last[1]))
            ++last;
        among.append(static_cast<std::size_t>(pair - m), static_cast<std::size_t>(last - m));
        total += decimalDigits(*pair) + 3 + decimalDigits(*last); // first..last,
        ++met;
        single = last + 1;
    }
    chars = total;
    items = met;
    if (!among.kept())
        runs.giveUp();
    else if (among.size() * membersForEachRunAmong <= members.size())
        runs.keepMembers(members, among.data(), among.size());
    else
        keepChanges(runs, m, members.size(), among, static_cast<std::size_t>(met));
}

} // namespace

std::uint64_t constructorTextLengthKeeping(const Kernels& k, const std::uint8_t* bytes,
                                           std::size_t length, RunList& runs, MemberList* members) {
    std::uint64_t chars = 0;
    std::uint64_t items = 0;
    if (members != nullptr && members->kept() && keepMembers(k, bytes, length, *members)) {
        measureMemberRuns(*members, runs, chars, items);
    } else if (!k.measureRuns(bytes, length, runs, chars, items)) {
        // Many runs: counted per band of equal decimal length with popcounts, without visiting
        // them. A run costs its first number and a comma, a run of two or more also ".." and its
        // last number.
        runs.giveUp();
        const std::uint64_t capacity = std::uint64_t{length} * 8;
        chars = items = 0;
        std::uint64_t bandStart = 0;
        std::uint64_t bandEnd = 10;
        for (unsigned digits = 1; bandStart < capacity; ++digits, bandEnd *= 10) {
            const std::uint64_t end = std::min(bandEnd, capacity);
            const RunTally tally = tallyRuns(k, bytes, length, bandStart, end);
            chars += tally.starts * (digits + 1) + tally.longEnds * (digits + 2);
            items += tally.starts;
            bandStart = end;
        }
    }
    return 2 + (items == 0 ? chars : chars - 1); // no comma after the last
}

std::uint64_t membersTextLength(const std::uint8_t* bytes, std::size_t length) {
    MemberMapSpace map(length);
    return membersTextLengthMapping(kernels(), bytes, length, map);
}

std::uint64_t constructorTextLength(const std::uint8_t* bytes, std::size_t length) {
    RunList runs(length);
    return constructorTextLengthKeeping(kernels(), bytes, length, runs);
}

} // namespace Omniums::detail
