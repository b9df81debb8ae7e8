// Difference, union, intersection and equality, a 64-bit word at a time.
//
// The result set may be one of the operands. Each word of the result depends only on the
// operands' words at the same place, and every word is read before it is written there, so the
// word loops work in place. Where the routine clears R before it reads A and B, an R that is an
// operand is cleared first, as that operand.
#include "Omniums.h"
#include "detail.h"

#include <algorithm>
#include <cstring>

namespace Omniums {

namespace {

using detail::loadWord;
using detail::storeWord;

/// The longest R whose last number (LR - 1) * 8 + 7 still fits a signed 32-bit number.
constexpr std::size_t maxSumBytes = 268435456;

/// The longest intersection whose last number 8 * n - 1 still fits an unsigned 32-bit number.
constexpr std::size_t maxIntersectionBytes = 536870911;

const char16_t* const intersectionMessage =
    u"procedure \"OmniumInterSection\", at least one of data container was not allocated "
    u"RAM\r\nProgram error, turn to the author";

void orBytes(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* r, std::size_t count) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8)
        storeWord(r + i, loadWord(a + i) | loadWord(b + i));
    for (; i < count; ++i)
        r[i] = static_cast<std::uint8_t>(a[i] | b[i]);
}

void andBytes(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* r, std::size_t count) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8)
        storeWord(r + i, loadWord(a + i) & loadWord(b + i));
    for (; i < count; ++i)
        r[i] = static_cast<std::uint8_t>(a[i] & b[i]);
}

void andNotBytes(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* r, std::size_t count) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8)
        storeWord(r + i, loadWord(a + i) & ~loadWord(b + i));
    for (; i < count; ++i)
        r[i] = static_cast<std::uint8_t>(a[i] & ~b[i]);
}

/// memmove that accepts a null pointer for an empty range.
void copyBytes(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
    if (count != 0 && to != from)
        std::memmove(to, from, count);
}

void zeroBytes(std::uint8_t* to, std::size_t count) {
    if (count != 0)
        std::memset(to, 0, count);
}

} // namespace

void OmniumDifference(const TarrSet& A, const TarrSet& B, TarrSet& R) {
    if (A.empty() || B.empty())
        throw RangeError();
    const std::size_t la = A.size();
    const std::size_t common = std::min(la, B.size());
    // Sizing first; R may be B, whose bytes below common survive the resize.
    if (la > R.capacity())
        ensureMemoryFor(la);
    R.resize(la);
    const std::uint8_t* a = A.data();
    std::uint8_t* r = R.data();
    andNotBytes(a, B.data(), r, common);
    copyBytes(r + common, a + common, la - common);
}

void OmniumSum(const TarrSet& A, const TarrSet& B, TarrSet& R) {
    if (R.empty()) {
        emptyOmnium(R); // its message
        throw RangeError();
    }
    const std::size_t lr = R.size();
    // R is cleared before A and B are read: an operand that is R reads as empty of members.
    const bool aliased = &R == &A || &R == &B;
    if (lr > maxSumBytes || A.empty() || aliased)
        emptyOmnium(R);
    if (lr > maxSumBytes)
        throw OverflowError();
    if (A.empty())
        throw RangeError(); // at the first membership test

    const std::uint8_t* a = A.data();
    const std::size_t la = A.size();
    std::uint8_t* r = R.data();
    if (B.empty()) {
        // B is asked only about numbers that A lacks: the first of those below 8 * LR fails,
        // and R holds what was added before it, every number below it.
        const std::uint64_t f = detail::firstNonMember(a, la, std::uint64_t{lr} * 8);
        const std::size_t whole = static_cast<std::size_t>(f / 8);
        std::memset(r, 0xFF, whole);
        if (whole == lr)
            return;
        r[whole] = static_cast<std::uint8_t>((1u << (f % 8)) - 1);
        zeroBytes(r + whole + 1, lr - whole - 1);
        throw RangeError();
    }

    const std::uint8_t* b = B.data();
    const std::size_t lb = B.size();
    const std::size_t both = std::min({la, lb, lr});
    orBytes(a, b, r, both);
    const std::size_t oneEnd = std::min(std::max(la, lb), lr);
    copyBytes(r + both, (la > lb ? a : b) + both, oneEnd - both);
    zeroBytes(r + oneEnd, lr - oneEnd);
}

void OmniumInterSection(const TarrSet& A, const TarrSet& B, TarrSet& R) {
    if (R.empty())
        emptyOmnium(R); // its message; the routine goes on
    const bool aliased = &R == &A || &R == &B;
    const std::size_t la = A.size();
    const std::size_t lb = B.size();
    const std::size_t n = la < lb ? la : lb;
    if (n == 0 || n > maxIntersectionBytes || aliased) {
        // R is cleared before the operands are read or the message shows; an operand that is R
        // then holds no members.
        zeroBytes(R.data(), R.size());
        if (n == 0)
            showMessage(intersectionMessage);
        if (n > R.capacity())
            ensureMemoryFor(n);
        R.resize(n);
        if (n == 0 || n > maxIntersectionBytes)
            throw OverflowError(); // 8 * n - 1 in unsigned 32-bit arithmetic
        return;
    }
    if (n > R.capacity()) {
        // R is cleared before it is sized, also when sizing fails.
        zeroBytes(R.data(), R.size());
        ensureMemoryFor(n);
    }
    R.resize(n);
    andBytes(A.data(), B.data(), R.data(), n);
}

bool OmniumsEqual(const TarrSet& A, const TarrSet& B) {
    if (A.empty() || B.empty())
        throw RangeError();
    const std::size_t common = std::min(A.size(), B.size());
    if (std::memcmp(A.data(), B.data(), common) != 0)
        return false;
    const TarrSet& longer = A.size() > B.size() ? A : B;
    return detail::allZero(longer.data(), common, longer.size());
}

} // namespace Omniums
