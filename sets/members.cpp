// Storage and member operations.
#include "Omniums.h"
#include "detail.h"
#include "kernels.h"

#include <algorithm>
#include <cstring>

namespace Omniums {

// Member n is bit n mod 8 of byte n / 8, lowest bit first: 13 gives byteIndex 1 and mask 0x20. No
// range is checked here, so callers compare byteIndex with the set's size before touching a byte.
void memberPlace(std::uint32_t n, std::uint32_t& mask, std::uint32_t& byteIndex) {
    byteIndex = n >> 3;
    mask = std::uint32_t{1} << (n & 7);
}

bool inOmnium(std::uint32_t n, const TarrSet& S) {
    // A set of length 0 is an error, while a number past the end of a longer set is simply no
    // member.
    if (S.empty())
        throw RangeError();
    std::uint32_t mask;
    std::uint32_t byteIndex;
    memberPlace(n, mask, byteIndex);
    if (byteIndex >= S.size())
        return false;
    return (S[byteIndex] & mask) == mask;
}

void IncludeToOmnium(TarrSet& S, std::uint32_t n) {
    std::uint32_t mask;
    std::uint32_t byteIndex;
    memberPlace(n, mask, byteIndex);
    // The set is never grown here: 2 bytes hold 0 to 15, so 16 falls in byte 2 and is reported,
    // leaving the set unchanged.
    if (byteIndex >= S.size()) {
        // The largest holdable number is signed: -1 for a set of length 0.
        const std::int64_t largest = static_cast<std::int64_t>(S.size()) * 8 - 1;
        const auto number = std::to_string(n);
        const auto limit = std::to_string(largest);
        std::u16string text = u"Procedure \"IncludeToOmnium\", program error.\r\nNumber ";
        text.append(number.begin(), number.end());
        text += u" could not be included to set because was too big (because of lack of the "
                u"target container capacity).\r\nNumbers should be<=";
        text.append(limit.begin(), limit.end());
        showMessage(text);
        return;
    }
    S[byteIndex] = static_cast<std::uint8_t>(S[byteIndex] | mask);
}

void excludeFromOmnium(std::uint32_t n, TarrSet& S) {
    std::uint32_t mask;
    std::uint32_t byteIndex;
    memberPlace(n, mask, byteIndex);
    // A number beyond the capacity cannot be a member, so there is nothing to clear and no
    // message.
    if (byteIndex >= S.size())
        return;
    S[byteIndex] = static_cast<std::uint8_t>(S[byteIndex] & ~mask);
}

std::uint32_t cardOmnium(const TarrSet& S) {
    if (S.size() > detail::maxCapacityBytes)
        throw OverflowError();
    if (S.empty())
        throw RangeError();
    return static_cast<std::uint32_t>(detail::kernels().count(S.data(), S.size()));
}

void copyOmnium(TarrSet& Set1, const TarrSet& Set2) {
    if (Set1.empty() || Set2.empty())
        throw RangeError();
    if (&Set1 == &Set2)
        return;
    // Neither length changes. When Set1 is longer, its tail keeps its old members: with 4 bytes
    // against 2, members 16 to 31 stay.
    const std::size_t common = std::min(Set1.size(), Set2.size());
    std::memcpy(Set1.data(), Set2.data(), common);
    if (Set2.size() > Set1.size())
        showMessage(u"copyOmnium: Set2 is of greater capacity than Set1, so, may be, not all "
                    u"components from the Set2 were copied to the Set1");
}

void emptyOmnium(TarrSet& S) {
    if (S.empty()) {
        showMessage(u"procedure emptyOmnium, a set which should be empted, was not allocated "
                    u"RAM, correct the program!");
        return;
    }
    // Only the members go; the length stays.
    std::memset(S.data(), 0, S.size());
}

} // namespace Omniums
