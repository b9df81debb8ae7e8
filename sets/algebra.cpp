// Difference, union, intersection and equality, a 64-bit word at a time.
//
// The result set may be one of the operands. Each word of the result depends only on the
// operands' words at the same place, and every word is read before it is written there, so the
// word loops work in place. Where the routine clears R before it reads A and B, an R that is an
// operand is cleared first, as that operand.
#include "Omniums.h"
#include "bit_walks.h"
#include "kernels.h"

#include <algorithm>
#include <cstring>

namespace Omniums {

namespace {

/// The longest R whose last number (LR - 1) * 8 + 7 still fits a signed 32-bit number.
constexpr std::size_t maxSumBytes = 268435456;

/// The longest intersection whose last number 8 * n - 1 still fits an unsigned 32-bit number.
constexpr std::size_t maxIntersectionBytes = 536870911;

const char16_t* const intersectionMessage =
    u"procedure \"OmniumInterSection\", at least one of data container was not allocated "
    u"RAM\r\nProgram error, turn to the author";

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
    detail::kernels().subtract(a, B.data(), r, common);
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
        const std::uint64_t lacking = detail::firstNonMember(a, la, std::uint64_t{lr} * 8);
        const auto fullBytes = static_cast<std::size_t>(lacking / 8);
        std::memset(r, 0xFF, fullBytes);
        if (fullBytes == lr)
            return;
        r[fullBytes] = static_cast<std::uint8_t>((1u << (lacking % 8)) - 1);
        zeroBytes(r + fullBytes + 1, lr - fullBytes - 1);
        throw RangeError();
    }

    const std::uint8_t* b = B.data();
    const std::size_t lb = B.size();
    // Both operands up to the shorter one's end, then the longer one alone, then nothing; all
    // within R.
    const std::size_t common = std::min({la, lb, lr});
    detail::kernels().unite(a, b, r, common);
    const std::size_t longerEnd = std::min(std::max(la, lb), lr);
    copyBytes(r + common, (la > lb ? a : b) + common, longerEnd - common);
    zeroBytes(r + longerEnd, lr - longerEnd);
}

void OmniumInterSection(const TarrSet& A, const TarrSet& B, TarrSet& R) {
    if (R.empty())
        emptyOmnium(R); // its message; the routine goes on
    const bool aliased = &R == &A || &R == &B;
    const std::size_t la = A.size();
    const std::size_t lb = B.size();
    const std::size_t length = std::min(la, lb); // the result's
    if (length == 0 || length > maxIntersectionBytes || aliased) {
        // R is cleared before the operands are read or the message shows; an operand that is R
        // then holds no members.
        zeroBytes(R.data(), R.size());
        if (length == 0)
            showMessage(intersectionMessage);
        if (length > R.capacity())
            ensureMemoryFor(length);
        R.resize(length);
        if (length == 0 || length > maxIntersectionBytes)
            throw OverflowError(); // 8 * length - 1 in unsigned 32-bit arithmetic
        return;
    }
    if (length > R.capacity()) {
        // R is cleared before it is sized, also when sizing fails.
        zeroBytes(R.data(), R.size());
        ensureMemoryFor(length);
    }
    R.resize(length);
    detail::kernels().intersect(A.data(), B.data(), R.data(), length);
}

bool OmniumsEqual(const TarrSet& A, const TarrSet& B) {
    if (A.empty() || B.empty())
        throw RangeError();
    const detail::Kernels& k = detail::kernels();
    const std::size_t common = std::min(A.size(), B.size());
    if (!k.same(A.data(), B.data(), common))
        return false;
    const TarrSet& longer = A.size() > B.size() ? A : B;
    return k.allZero(longer.data() + common, longer.size() - common);
}

} // namespace Omniums
