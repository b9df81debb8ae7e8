// The texts' sizing passes and what they leave for the writing walk: a map of the words that
// hold members, and the runs themselves while they are few.
#pragma once

#include "detail.h"
#include "kernels.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace Omniums::detail {

/// Memory of the calling thread for one kind of working data of the texts, kept from call to
/// call at the largest size asked for: fresh pages cost the kernel a fault each, which for a set
/// of few runs costs more than the rest of the writing. Null where it cannot be had.
std::uint8_t* mapScratch(std::size_t count);
std::uint32_t* runScratch(std::size_t count, std::size_t kept);
std::uint32_t* amongScratch(std::size_t count, std::size_t kept);
std::uint32_t* memberScratch(std::size_t count, std::size_t kept);

/// The members that the member list's sizing pass meets, kept while they are few beside the set
/// (one for each 256 numbers at most; 4 bytes each, a small part of their text), so that the
/// writing walk need not read the set again. Ascending.
class MemberList {
public:
    explicit MemberList(std::size_t length) : limit_(std::uint64_t{length} / 32) {}
    MemberList(const MemberList&) = delete;
    MemberList& operator=(const MemberList&) = delete;

    /// Whether every member met so far is kept.
    bool kept() const { return kept_; }
    std::size_t size() const { return count_; }
    const std::uint32_t* data() const { return members_; }
    std::uint32_t* data() { return members_; }

    /// Keeps the members of the set's whole lines (lines of them), while they fit.
    void addLines(const Kernels& k, const std::uint8_t* bytes, std::size_t lines);
    /// Keeps the members of the bytes after the set's whole lines.
    void addTail(const std::uint8_t* bytes, std::size_t length);

    /// Keeps no members from now on.
    void giveUp() {
        kept_ = false;
        count_ = 0;
    }

private:
    /// Room for wanted members and the few that a decoder writes past them, if the list may hold
    /// them (numbers is how many numbers they lie among); otherwise the members are given up.
    bool roomFor(std::uint64_t wanted, std::uint64_t numbers);

    std::uint32_t* members_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t count_ = 0;
    std::uint64_t limit_;
    bool kept_ = true;
};

/// The map of a set's words with members that a sizing pass writes for the writing walk: a word
/// map, or a bit for each line where the word map would be larger than wordMapLimit. A small map
/// lives on the stack, a large one in the thread's scratch memory; none where that cannot be had.
class MemberMapSpace {
public:
    /// Bytes of the largest word map: one for each 64 bytes of a set of 64 MiB.
    static constexpr std::size_t wordMapLimit = std::size_t{1} << 20;

    explicit MemberMapSpace(std::size_t length, std::size_t limit = wordMapLimit);
    MemberMapSpace(const MemberMapSpace&) = delete;
    MemberMapSpace& operator=(const MemberMapSpace&) = delete;

    MemberMap view() const { return {bits_, perLine_}; }

    /// Members of the whole lines [from, to); maps their words (or lines) with members.
    std::uint64_t countLines(const Kernels& k, const std::uint8_t* bytes, std::size_t from,
                             std::size_t to);

private:
    std::uint8_t local_[512]; // word maps of sets up to 32 KiB
    std::uint8_t* bits_ = nullptr;
    bool perLine_ = false;
};

/// Bits 64 q to 64 q + 63 of a map: words (or lines) 64 q to 64 q + 63 of the set.
OMNIUMS_ALWAYS_INLINE std::uint64_t mapBits(const std::uint8_t* bits, std::size_t q) {
    std::uint64_t word = loadWord(bits + q * 8);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

/// Room for the changes of 64 words of a set (64 each at most), with the set's first word in the
/// first batch, and the few that a decoder writes past the last: what a walk over the runs decodes
/// between two looks at its room.
inline constexpr std::size_t changesOfABatch = 65 * 64 + 4;

/// The runs that the constructor text's sizing pass meets, kept while they are few beside the set
/// (one for each 512 numbers at most; 8 bytes each, a small part of their text), so that the
/// writing walk need not read the set again. Kept as the numbers where membership changes: each
/// run's first member, then the number after its last, ascending; or, for a sparse set whose
/// members were kept, as those members, with the few runs of two or more among them.
class RunList {
public:
    explicit RunList(std::size_t length) : limit_(std::max<std::size_t>(length / 64, 128)) {}
    RunList(const RunList&) = delete;
    RunList& operator=(const RunList&) = delete;

    /// Whether every run met so far is kept.
    bool kept() const { return kept_; }
    std::size_t size() const { return count_; }

    /// Whether the runs are kept as members() rather than as changes().
    bool onMembers() const { return members_ != nullptr; }
    /// 2 size() numbers: each run's first, then the number after its last.
    const std::uint32_t* changes() const { return changes_; }
    /// The kept members; among them, the runs of two or more, each as the places of its first and
    /// last member, ascending.
    const std::uint32_t* members() const { return members_; }
    std::size_t memberCount() const { return memberCount_; }
    const std::uint32_t* among() const { return among_; }
    std::size_t amongCount() const { return amongCount_; }

    /// Calls visit(first, last) for each run, ascending.
    template <class Visit>
    void forEach(Visit&& visit) const {
        if (!onMembers()) {
            for (std::size_t r = 0; r < count_; ++r)
                visit(changes_[2 * r], changes_[2 * r + 1] - 1);
            return;
        }
        std::size_t i = 0;
        for (std::size_t r = 0; r <= amongCount_; ++r) {
            const std::size_t first = r < amongCount_ ? among_[2 * r] : memberCount_;
            for (; i < first; ++i)
                visit(members_[i], members_[i]);
            if (r < amongCount_) {
                visit(members_[first], members_[among_[2 * r + 1]]);
                i = among_[2 * r + 1] + 1;
            }
        }
    }

    /// Where the kept runs' changes are.
    std::uint32_t* storage() { return changes_; }
    /// Room for a batch of changes that the list holds of its own, for a walk that does not keep
    /// them, or does not yet: at first the storage.
    std::uint32_t* buffer() { return local_; }

    /// Room for more changes after the first kept ones of the storage: the storage, grown where it
    /// must be (the kept ones moved with it), or null where the runs may not be so many or the
    /// memory cannot be had; the runs are then given up, and what was kept stays where it was.
    std::uint32_t* reserve(std::size_t kept, std::size_t more) {
        if (kept_ && kept <= 2 * limit_ && kept + more <= capacity_)
            return changes_;
        return grow(kept, more);
    }
    /// The first 2 runs numbers of the storage are the kept runs' changes; more runs than the list
    /// may hold are given up.
    void keep(std::size_t runs) {
        if (runs > limit_)
            giveUp();
        else
            count_ = runs;
    }

    /// Keeps no runs from now on.
    void giveUp() {
        kept_ = false;
        count_ = 0;
        members_ = nullptr;
    }

    /// Keeps the runs as the members of list, with count runs of two or more among them: the
    /// list's own memory and among's, not copies, so both must outlive this. Nothing can be
    /// reserved after it.
    void keepMembers(MemberList& list, const std::uint32_t* among, std::size_t count) {
        members_ = list.data();
        memberCount_ = list.size();
        among_ = among;
        amongCount_ = count;
        count_ = memberCount_;
        for (std::size_t r = 0; r < count; ++r)
            count_ -= among[2 * r + 1] - among[2 * r];
    }

private:
    std::uint32_t* grow(std::size_t kept, std::size_t more);

    std::uint32_t local_[changesOfABatch + 1]; // a batch, after the first of a run still open
    std::uint32_t* changes_ = local_;
    std::size_t capacity_ = std::size(local_); // numbers
    std::size_t count_ = 0;
    std::size_t limit_; // runs
    const std::uint32_t* members_ = nullptr;
    std::size_t memberCount_ = 0;
    const std::uint32_t* among_ = nullptr;
    std::size_t amongCount_ = 0;
    bool kept_ = true;
};

/// The member list's exact length. With keep (a list not given up), the members are kept there
/// while they fit, and counted there if they all do; otherwise it writes the map. The lengths are
/// 64-bit: the largest sets' texts are longer than a 32-bit size_t counts.
std::uint64_t membersTextLengthMapping(const Kernels& k, const std::uint8_t* bytes,
                                       std::size_t length, MemberMapSpace& map,
                                       MemberList* keep = nullptr);

/// The constructor text's exact length, brackets included, keeping the runs in runs while they
/// fit there; where the runs are so many that they are counted instead of met, they are not kept.
/// With members (a list not given up), a sparse set's runs are found from its members, which a
/// walk over the lines keeps as the member list's does; where they are not few, as without.
std::uint64_t constructorTextLengthKeeping(const Kernels& k, const std::uint8_t* bytes,
                                           std::size_t length, RunList& runs,
                                           MemberList* members = nullptr);

} // namespace Omniums::detail
