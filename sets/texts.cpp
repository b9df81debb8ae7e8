// The member list and the set-constructor text.
//
// Both texts are sized exactly before they are written, then filled in one walk over the
// members (or runs) found with bit scans.
#include "Omniums.h"
#include "detail.h"

#include <cassert>

namespace Omniums {

namespace detail {

std::size_t membersTextLength(const std::uint8_t* bytes, std::size_t length) {
    // Members counted per band of equal decimal length, each band a prefix count apart.
    const std::uint64_t capacity = std::uint64_t{length} * 8;
    std::uint64_t total = 0;
    std::uint64_t chars = 0;
    std::uint64_t bandStart = 0; // numbers below it are counted
    std::size_t countedBytes = 0;
    std::uint64_t countedMembers = 0; // members in the first countedBytes bytes
    for (unsigned digits = 1; bandStart < capacity; ++digits) {
        std::uint64_t bandEnd = 1;
        for (unsigned i = 0; i < digits; ++i)
            bandEnd *= 10;
        if (bandEnd > capacity)
            bandEnd = capacity;
        const std::size_t whole = static_cast<std::size_t>(bandEnd / 8);
        countedMembers += popcountBytes(bytes + countedBytes, whole - countedBytes);
        countedBytes = whole;
        std::uint64_t below = countedMembers;
        if (bandEnd % 8 != 0)
            below += static_cast<std::uint64_t>(
                std::popcount(static_cast<unsigned>(bytes[whole] & ((1u << (bandEnd % 8)) - 1))));
        chars += (below - total) * (digits + 2);
        total = below;
        bandStart = bandEnd;
    }
    return total == 0 ? 0 : static_cast<std::size_t>(chars - 2);
}

std::size_t constructorTextLength(const std::uint8_t* bytes, std::size_t length) {
    std::uint64_t chars = 2; // the brackets
    std::uint64_t items = 0;
    forEachRun(bytes, length, [&](std::uint64_t first, std::uint64_t last) {
        ++items;
        chars += decimalDigits(static_cast<std::uint32_t>(first));
        if (last != first)
            chars += 2 + decimalDigits(static_cast<std::uint32_t>(last));
    });
    if (items > 1)
        chars += items - 1; // the commas
    return static_cast<std::size_t>(chars);
}

} // namespace detail

void OmniumMembersText(const TarrSet& S, std::u16string& text) {
    text.clear();
    if (S.size() > detail::maxCapacityBytes)
        throw OverflowError();
    if (S.empty())
        throw RangeError(); // the scan bound 8 * L - 1 lies below zero
    const std::size_t length = detail::membersTextLength(S.data(), S.size());
    if (length > text.capacity()) {
        ensureMemoryFor(length * sizeof(char16_t));
        std::u16string().swap(text); // no copy of the old buffer on growth
    }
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
}

void OmniumToConstructor(const TarrSet& S, std::u16string& text) {
    if (S.size() > detail::maxCapacityBytes)
        throw OverflowError();
    const std::size_t length = detail::constructorTextLength(S.data(), S.size());
    if (length > text.capacity())
        ensureMemoryFor(length * sizeof(char16_t));
    // Built aside when it outgrows text, so that text stays as it was if that fails.
    std::u16string fresh;
    std::u16string& target = length > text.capacity() ? fresh : text;
    target.resize(length);
    char16_t* out = target.data();
    *out++ = u'[';
    bool first = true;
    detail::forEachRun(S.data(), S.size(), [&](std::uint64_t from, std::uint64_t to) {
        if (!first)
            *out++ = u',';
        first = false;
        out = detail::writeDecimal(out, static_cast<std::uint32_t>(from));
        if (to != from) {
            *out++ = u'.';
            *out++ = u'.';
            out = detail::writeDecimal(out, static_cast<std::uint32_t>(to));
        }
    });
    *out++ = u']';
    assert(out == target.data() + target.size());
    if (&target == &fresh)
        text = std::move(fresh);
}

} // namespace Omniums
