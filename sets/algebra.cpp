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

/// r[i] := op(a[i], b[i]) for count bytes, a 64-bit word at a time; op works bit by bit, so
/// the same op serves words and single bytes.
template <class Op>
void combineBytes(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* r, std::size_t count,
                  Op op) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8)
        storeWord(r + i, op(loadWord(a + i), loadWord(b + i)));
    for (; i < count; ++i)
        r[i] = static_cast<std::uint8_t>(op(std::uint64_t{a[i]}, std::uint64_t{b[i]}));
}

constexpr auto inEither = [](std::uint64_t a, std::uint64_t b) { return a | b; };
constexpr auto inBoth = [](std::uint64_t a, std::uint64_t b) { return a & b; };
constexpr auto inFirstOnly = [](std::uint64_t a, std::uint64_t b) { return a & ~b; };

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
    combineBytes(a, B.data(), r, common, inFirstOnly);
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
    combineBytes(a, b, r, common, inEither);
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
    combineBytes(A.data(), B.data(), R.data(), length, inBoth);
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
