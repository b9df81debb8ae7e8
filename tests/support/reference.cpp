/*
 * Works out each set operation the plain way, one number or one byte at a time, as a yardstick of
 * simple code. A set is a byte array in which number n is bit n % 8 of byte n / 8; the walks over
 * numbers go through the single-member routines, which share that layout. Sizes are computed in 64
 * bits and then checked against 32-bit limits, so an overflow becomes an error instead of
 * wrapping. The order of checks, messages and writes matters, since it decides which error or
 * message comes first and what the output holds afterwards.
 */
#include "reference.h"

#include <cstdint>
#include <limits>
#include <string>

namespace Omniums::reference {

namespace {

// The arithmetic of the routines: signed or unsigned 32-bit, each step checked.

std::int64_t checkedSigned(std::int64_t value) {
    // The value comes in 64 bits, so an excess is still visible: 8 * 268435456 = 2147483648 is one
    // above the limit and throws.
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        throw OverflowError();
    return value;
}

// Negative values count as overflow too, so 0 - 1 throws OverflowError, not RangeError.
std::int64_t checkedUnsigned(std::int64_t value) {
    if (value < 0 || value > std::numeric_limits<std::uint32_t>::max())
        throw OverflowError();
    return value;
}

/// A set's length as the routines see it, a signed 32-bit number.
std::int64_t lengthOf(const TarrSet& S) {
    return checkedSigned(static_cast<std::int64_t>(S.size()));
}

std::u16string decimal(std::int64_t n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

// For n = 14 the byte index is 1 and the mask is 1 << 6 = 64.
void memberPlace(std::uint32_t n, std::uint32_t& mask, std::uint32_t& byteIndex) {
    byteIndex = n >> 3;
    mask = std::uint32_t{1} << (n % 8);
}

bool inOmnium(std::uint32_t n, const TarrSet& S) {
    const std::int64_t length = lengthOf(S);
    if (length == 0)
        throw RangeError();
    std::uint32_t mask = 0;
    std::uint32_t byteIndex = 0;
    memberPlace(n, mask, byteIndex);
    // A number past the end is simply absent; only a set of length zero is an error.
    if (byteIndex > length - 1)
        return false;
    return (S[byteIndex] & mask) == mask;
}

void IncludeToOmnium(TarrSet& S, std::uint32_t n) {
    std::uint32_t mask = 0;
    std::uint32_t byteIndex = 0;
    memberPlace(n, mask, byteIndex);
    const std::int64_t length = lengthOf(S);
    if (length == 0 || byteIndex > length - 1) {
        // The set stays unchanged and nothing is thrown. The limit shown is 23 for 3 bytes and -1
        // for an empty set.
        showMessage(u"Procedure \"IncludeToOmnium\", program error.\r\nNumber " + decimal(n) +
                    u" could not be included to set because was too big (because of lack of the "
                    u"target container capacity).\r\n" +
                    u"Numbers should be<=" + decimal(8 * length - 1));
        return;
    }
    S[byteIndex] = static_cast<std::uint8_t>(S[byteIndex] | mask);
}

void excludeFromOmnium(std::uint32_t n, TarrSet& S) {
    std::uint32_t mask = 0;
    std::uint32_t byteIndex = 0;
    memberPlace(n, mask, byteIndex);
    const std::int64_t length = lengthOf(S);
    // A number without a place is already absent, so even an empty set passes silently, unlike in
    // inOmnium.
    if (length == 0 || byteIndex > length - 1)
        return;
    S[byteIndex] = static_cast<std::uint8_t>(S[byteIndex] & ~mask);
}

std::uint32_t cardOmnium(const TarrSet& S) {
    // An empty set gives -1 here and is refused below.
    const std::int64_t last = checkedSigned(checkedSigned(8 * lengthOf(S)) - 1);
    if (last < 0)
        throw RangeError();
    std::uint32_t count = 0;
    for (std::int64_t i = 0; i <= last; ++i)
        if (inOmnium(static_cast<std::uint32_t>(i), S))
            ++count;
    return count;
}

// Neither set is resized. A longer Set1 keeps its own bytes past the end of Set2; a shorter one
// receives what fits, and the message follows the copying.
void copyOmnium(TarrSet& Set1, const TarrSet& Set2) {
    const std::int64_t l1 = lengthOf(Set1);
    const std::int64_t l2 = lengthOf(Set2);
    if (l1 == 0 || l2 == 0)
        throw RangeError();
    if (l2 <= l1) {
        for (std::int64_t i = 0; i < l2; ++i)
            Set1[static_cast<std::size_t>(i)] = Set2[static_cast<std::size_t>(i)];
        return;
    }
    for (std::int64_t i = 0; i < l1; ++i)
        Set1[static_cast<std::size_t>(i)] = Set2[static_cast<std::size_t>(i)];
    showMessage(u"copyOmnium: Set2 is of greater capacity than Set1, so, may be, not all "
                u"components from the Set2 were copied to the Set1");
}

void emptyOmnium(TarrSet& S) {
    const std::int64_t length = lengthOf(S);
    if (length == 0) {
        showMessage(u"procedure emptyOmnium, a set which should be empted, was not allocated "
                    u"RAM, correct the program!");
        return;
    }
    for (std::int64_t i = 0; i <= length - 1; ++i)
        S[static_cast<std::size_t>(i)] = 0;
}

// The result is built in W, so R may be A or B: R is touched only after both have been read. It
// takes the length of A.
void OmniumDifference(const TarrSet& A, const TarrSet& B, TarrSet& R) {
    const std::int64_t la = lengthOf(A);
    const std::int64_t lb = lengthOf(B);
    if (la == 0)
        throw RangeError();
    if (lb == 0)
        throw RangeError();
    const std::int64_t m = la < lb ? la : lb;
    TarrSet W(static_cast<std::size_t>(la));
    for (std::int64_t i = 0; i < la; ++i)
        W[static_cast<std::size_t>(i)] = A[static_cast<std::size_t>(i)];
    for (std::int64_t i = 0; i <= 8 * m - 1; ++i)
        if (inOmnium(static_cast<std::uint32_t>(i), B))
            excludeFromOmnium(static_cast<std::uint32_t>(i), W);
    R.resize(static_cast<std::size_t>(la));
    for (std::int64_t i = 0; i < la; ++i)
        R[static_cast<std::size_t>(i)] = W[static_cast<std::size_t>(i)];
}

// R keeps its length, which bounds the numbers tried. It is cleared before A and B are read, so an
// operand passed as R counts as empty.
void OmniumSum(const TarrSet& A, const TarrSet& B, TarrSet& R) {
    emptyOmnium(R);
    const std::int64_t lr = lengthOf(R);
    if (lr == 0)
        throw RangeError();
    // For 3 bytes this is 2 * 8 + 7 = 23. Multiplying lr - 1 rather than lr lets a length of
    // 268435456 through, with 2147483647 as the last number.
    const std::int64_t last = checkedSigned(checkedSigned(checkedSigned(lr - 1) * 8) + 7);
    for (std::int64_t i = 0; i <= last; ++i) {
        const auto n = static_cast<std::uint32_t>(i);
        bool member = inOmnium(n, A);
        // B is asked only about numbers not in A, so an empty B throws only once such a number
        // comes up.
        if (!member)
            member = inOmnium(n, B);
        if (member)
            IncludeToOmnium(R, n);
    }
}

void OmniumInterSection(const TarrSet& A, const TarrSet& B, TarrSet& R) {
    emptyOmnium(R);
    const std::int64_t la = lengthOf(A);
    const std::int64_t lb = lengthOf(B);
    // The message does not end the call: n becomes 0, R is resized to nothing, and the check of 8
    // * 0 - 1 then throws OverflowError.
    if (la == 0 || lb == 0)
        showMessage(u"procedure \"OmniumInterSection\", at least one of data container was not "
                    u"allocated RAM\r\nProgram error, turn to the author");
    const std::int64_t n = la < lb ? la : lb;
    R.resize(static_cast<std::size_t>(n), 0);
    const std::int64_t last = checkedUnsigned(checkedUnsigned(8 * n) - 1);
    for (std::int64_t i = 0; i <= last; ++i) {
        const auto number = static_cast<std::uint32_t>(i);
        if (inOmnium(number, A) && inOmnium(number, B))
            IncludeToOmnium(R, number);
    }
}

// Sets of different lengths are equal when the longer one has only zero bytes past the common
// part.
bool OmniumsEqual(const TarrSet& A, const TarrSet& B) {
    const std::int64_t la = lengthOf(A);
    const std::int64_t lb = lengthOf(B);
    if (la == 0)
        throw RangeError();
    if (lb == 0)
        throw RangeError();
    const std::int64_t m = la < lb ? la : lb;
    for (std::int64_t i = 0; i < m; ++i)
        if (A[static_cast<std::size_t>(i)] != B[static_cast<std::size_t>(i)])
            return false;
    const TarrSet& longer = la > lb ? A : B;
    for (std::int64_t i = m; i < lengthOf(longer); ++i)
        if (longer[static_cast<std::size_t>(i)] != 0)
            return false;
    return true;
}

void OmniumMembersText(const TarrSet& S, std::u16string& text) {
    // Cleared before the checks, so text is empty when an error is thrown.
    text.clear();
    const std::int64_t capacity = checkedSigned(8 * lengthOf(S));
    const std::int64_t last = capacity - 1;
    if (last < 0)
        throw RangeError();
    for (std::int64_t n = 0; n <= last; ++n)
        if (inOmnium(static_cast<std::uint32_t>(n), S)) {
            text += decimal(n);
            text += u", ";
        }
    // Drops the last ", "; without members there is none to drop, and size() - 2 would wrap
    // around.
    if (!text.empty())
        text.erase(text.size() - 2);
}

// An empty set is accepted and gives "[]". The text is replaced only at the end, after the checks
// have passed.
void OmniumToConstructor(const TarrSet& S, std::u16string& text) {
    const std::int64_t capacity = checkedSigned(8 * lengthOf(S));
    std::u16string working;
    bool rangeOpen = false;
    std::int64_t p = 0;
    std::int64_t n = 0;
    for (; n < capacity; ++n) {
        if (inOmnium(static_cast<std::uint32_t>(n), S)) {
            working = decimal(n);
            p = n;
            break;
        }
    }
    // Continues after the first member; p is the latest member seen. If none was found, n is
    // already at capacity and this loop does not run.
    for (++n; n < capacity; ++n) {
        if (!inOmnium(static_cast<std::uint32_t>(n), S))
            continue;
        // A run's end is known only at the next gap, so ".." is written at its second member and
        // the end later: 0 to 5 and 14 give "0", "..", then "5", ",", "14" on reaching 14.
        if (n == p + 1) {
            if (!rangeOpen) {
                working += u"..";
                rangeOpen = true;
            }
        } else {
            if (rangeOpen) {
                working += decimal(p);
                rangeOpen = false;
            }
            working += u',';
            working += decimal(n);
        }
        p = n;
    }
    // Closes a run that no later member has ended.
    if (rangeOpen)
        working += decimal(p);
    text = u"[";
    text += working;
    text += u']';
}

} // namespace Omniums::reference
