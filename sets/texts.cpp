// The member list and the set-constructor text.
//
// Both texts are sized exactly before they are written (text_sizing.cpp), then filled in one walk
// over the members or runs (the kernels' writers). The member list's sizing pass keeps the members
// while they are few, or else maps the set's words that hold members, so that a writing walk reads
// only those; the constructor text's sizing walk keeps the runs while they are few, and finds
// those of a sparse set from its members, kept as for the member list. What is kept is written
// without reading the set again.
#include "Omniums.h"
#include "bit_walks.h"
#include "decimal.h"
#include "kernels.h"
#include "text_sizing.h"

#include <cassert>
#include <cstring>
#include <new>
#include <string>

namespace Omniums {

namespace {

/// Texts shorter than this are written by the plain number writer.
constexpr std::size_t shortText = 256;

/// Sets from this length on have their members kept by the texts' sizing passes: below it, the
/// set is still in the cache for the writing walk, and keeping costs more than it spares.
constexpr std::size_t keepMembersFrom = std::size_t{1} << 15;

/// Whether a text of length units, with the writers' slack, fits in a string: a 32-bit machine's
/// strings hold fewer units than the texts of the largest sets have.
bool fitsAText(std::uint64_t length, const std::u16string& text) {
    return length <= text.max_size() - detail::decimalSlack;
}

/// Whether the writing walk goes by the word map: not where the text is long beside the set, for
/// then nearly every word holds members and the plain walk reads them with fewer steps.
bool walkByMap(std::size_t textLength, std::size_t setLength) {
    return textLength / 2 < setLength;
}

} // namespace

void OmniumMembersText(const TarrSet& S, std::u16string& text) {
    if (S.size() > detail::maxCapacityBytes || S.empty()) {
        text.clear();
        if (S.empty())
            throw RangeError(); // the scan bound 8 * L - 1 lies below zero
        throw OverflowError();
    }
    const detail::Kernels& k = detail::kernels();
    detail::MemberMapSpace map(S.size());
    detail::MemberList members(S.size());
    if (S.size() < keepMembersFrom)
        members.giveUp();
    const std::uint64_t units =
        detail::membersTextLengthMapping(k, S.data(), S.size(), map, &members);
    if (!fitsAText(units, text)) {
        text.clear();
        throw std::bad_alloc();
    }
    const auto length = static_cast<std::size_t>(units);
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
    char16_t* const end =
        members.kept()
            ? k.writeNumbers(members.data(), members.size(), detail::Separation::list, text.data())
            : k.writeMembers(S.data(), S.size(),
                             walkByMap(length, S.size()) ? map.view() : detail::MemberMap{},
                             text.data());
    assert(end == text.data() + length + 2);
    (void)end;
    text.resize(length);
}

void OmniumToConstructor(const TarrSet& S, std::u16string& text) {
    if (S.size() > detail::maxCapacityBytes)
        throw OverflowError();
    const detail::Kernels& k = detail::kernels();
    detail::MemberList members(S.size()); // outlives runs, which may be the members themselves
    if (S.size() < keepMembersFrom)
        members.giveUp();
    detail::RunList runs(S.size());
    const std::uint64_t units =
        detail::constructorTextLengthKeeping(k, S.data(), S.size(), runs, &members);
    if (!fitsAText(units, text))
        throw std::bad_alloc();
    const auto length = static_cast<std::size_t>(units);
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
    if (length < shortText && runs.kept()) {
        // Few numbers (a text this short has few enough runs to be kept): written one by one,
        // without the word writer's setup.
        bool first = true;
        runs.forEach([&](std::uint32_t from, std::uint32_t to) {
            if (!first)
                *out++ = u',';
            first = false;
            out = detail::writeDecimal(out, from);
            if (to != from) {
                *out++ = u'.';
                *out++ = u'.';
                out = detail::writeDecimal(out, to);
            }
        });
        *out++ = u']';
    } else {
        if (!runs.kept())
            out = k.writeRuns(S.data(), S.size(), out);
        else if (runs.onMembers())
            out = k.writeMemberRuns(runs.members(), runs.memberCount(), runs.among(),
                                    runs.amongCount(), out);
        else
            out = k.writeRunList(runs.changes(), runs.size(), out);
        if (out[-1] == u',')
            out[-1] = u']'; // in place of the comma after the last item
        else
            *out++ = u']';
    }
    assert(out == target.data() + length);
    target.resize(length);
    if (&target == &fresh)
        text = std::move(fresh);
}

} // namespace Omniums
