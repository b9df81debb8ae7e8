// Omniums: sets of non-negative integers kept as a bit array in a growable array of bytes.
//
// Member n is the bit of value 2^(n mod 8) of byte n div 8. A set of L bytes holds the numbers
// 0 to 8*L - 1; a set of length 0 is "not allocated RAM". The routines keep the historical
// names and parameter order; sets passed by const reference are only read.
//
// Failures: a routine shows a message, throws one of the three errors below, or is silent, as
// each routine says. Besides, any routine that allocates (the texts, the parser, the algebra's
// results, the message operation) throws std::bad_alloc when memory runs out; those that can
// are marked so below.
#pragma once

#include "OmniumsExport.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Omniums {

/// A set. Its == compares bytes and lengths: [1] in 1 byte and [1] in 2 bytes differ there;
/// OmniumsEqual compares members.
using TarrSet = std::vector<std::uint8_t>;

/// An array index, loop bound or narrowing conversion out of range. what(): "Range check error".
class OMNIUMS_EXPORT RangeError : public std::range_error {
public:
    RangeError();
};

/// 32-bit or 16-bit integer arithmetic overflowed. what(): "Integer overflow".
class OMNIUMS_EXPORT OverflowError : public std::overflow_error {
public:
    OverflowError();
};

/// A text that is no integer. what(): "'<text>' is not a valid integer value", in UTF-8.
class OMNIUMS_EXPORT ConversionError : public std::invalid_argument {
public:
    explicit ConversionError(std::u16string text);
    /// The refused text.
    const std::u16string& text() const noexcept { return text_; }
    /// The full message in 16-bit units, exact even where what()'s UTF-8 cannot be.
    std::u16string message() const;

private:
    std::u16string text_;
};

// ---- Messages -------------------------------------------------------------------------------

using MessageHandler = std::function<void(const std::u16string&)>;

/// Installs the handler that showMessage calls and returns the one it replaces. An empty
/// handler restores the default, which writes the text to standard error. There is one handler
/// for the whole process. Installing and showing are safe from any thread, but a message
/// shown while another thread swaps the handler may still reach the one replaced; a handler
/// called from several threads must be safe for them.
OMNIUMS_EXPORT MessageHandler setMessageHandler(MessageHandler handler);

/// Shows one modal message through the installed handler; returns when the user closed it.
/// The handler runs outside any lock, so it may itself show a message or replace itself.
/// Throws what the handler throws, and std::bad_alloc. So may every routine below that shows
/// a message.
OMNIUMS_EXPORT void showMessage(const std::u16string& text);

// ---- Number conversion ----------------------------------------------------------------------

/// The number-field conversion: blanks at both ends removed, an optional "+" or "-", then
/// decimal digits or hexadecimal digits after "$", "x", "X", "0x" or "0X". Empty if the text is
/// empty, holds any other character, or its value lies outside the signed 32-bit range.
OMNIUMS_EXPORT std::optional<std::int32_t> tryStrToInt(std::u16string_view text);

/// As tryStrToInt; throws ConversionError naming the text instead of returning empty (and
/// std::bad_alloc when the error's copy of the text cannot be made).
OMNIUMS_EXPORT std::int32_t strToInt(std::u16string_view text);

// ---- Memory ---------------------------------------------------------------------------------

/// Throws std::bad_alloc when bytes more cannot be backed by the memory this process may still
/// use: the smaller of the memory the system has available (free swap included) and what the
/// address-space limit leaves. A bound that cannot be read is left out. The kernel grants more
/// than it can back and kills the process when it runs out, so sizes that are known before an
/// allocation are weighed here first. Requests below 1 MiB are not weighed.
/// The memory limit of the process's control group (version 2, or version 1's memory
/// controller) bounds it too: the limit less what the group uses, reclaimable file cache not
/// counted as used, at the group and each group above it.
OMNIUMS_EXPORT void ensureMemoryFor(std::size_t bytes);

// ---- Member operations ----------------------------------------------------------------------
//
// Member numbers are std::uint32_t. Each routine that takes one has a template beside it for
// the other integer types (signed ones, wider ones, int literals such as 5): it converts the
// argument with a check and throws RangeError for a negative number or one above 4294967295,
// which would otherwise wrap round to another member.

namespace detail {

// Type traits rather than <concepts>, which Qt 6.4's moc cannot read.
template <class T>
concept OtherInteger =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, std::uint32_t>;

// By hand rather than std::in_range, which refuses the character types.
template <OtherInteger T>
constexpr std::uint32_t checkedMemberNumber(T n) {
    if constexpr (std::is_signed_v<T>) {
        if (n < 0)
            throw RangeError();
    }
    if constexpr (std::numeric_limits<T>::digits > 32) {
        if (n > T{4294967295u})
            throw RangeError();
    }
    return static_cast<std::uint32_t>(n);
}

} // namespace detail

/// byteIndex := n div 8; mask := 1 shl (n mod 8).
OMNIUMS_EXPORT void memberPlace(std::uint32_t n, std::uint32_t& mask, std::uint32_t& byteIndex);

template <detail::OtherInteger T>
void memberPlace(T n, std::uint32_t& mask, std::uint32_t& byteIndex) {
    memberPlace(detail::checkedMemberNumber(n), mask, byteIndex);
}

/// Whether n is a member of S; false beyond the capacity. Throws RangeError if S has length 0.
OMNIUMS_EXPORT bool inOmnium(std::uint32_t n, const TarrSet& S);

template <detail::OtherInteger T>
bool inOmnium(T n, const TarrSet& S) {
    return inOmnium(detail::checkedMemberNumber(n), S);
}

/// Adds n to S. Beyond the capacity (or for a set of length 0) S is unchanged and a message
/// names n and the largest number S can hold (std::bad_alloc if that text cannot be built).
OMNIUMS_EXPORT void IncludeToOmnium(TarrSet& S, std::uint32_t n);

template <detail::OtherInteger T>
void IncludeToOmnium(TarrSet& S, T n) {
    IncludeToOmnium(S, detail::checkedMemberNumber(n));
}

/// Removes n from S; does nothing beyond the capacity or for a set of length 0.
OMNIUMS_EXPORT void excludeFromOmnium(std::uint32_t n, TarrSet& S);

template <detail::OtherInteger T>
void excludeFromOmnium(T n, TarrSet& S) {
    excludeFromOmnium(detail::checkedMemberNumber(n), S);
}

/// The number of members. Throws RangeError for length 0, OverflowError for 268435456 bytes
/// or more.
OMNIUMS_EXPORT std::uint32_t cardOmnium(const TarrSet& S);

/// Copies the common bytes of Set2 into Set1, whose length never changes; shows a message
/// afterwards when Set2 is the longer. Throws RangeError if either has length 0.
OMNIUMS_EXPORT void copyOmnium(TarrSet& Set1, const TarrSet& Set2);

/// Zeroes every byte of S, keeping its length; shows a message for a set of length 0.
OMNIUMS_EXPORT void emptyOmnium(TarrSet& S);

// ---- Algebra --------------------------------------------------------------------------------

/// R := A minus B, with A's length. Throws RangeError if A or B has length 0; R is then
/// untouched. R may be A or B: both are read before R is written. Throws std::bad_alloc when R
/// cannot grow to A's length, R then untouched.
OMNIUMS_EXPORT void OmniumDifference(const TarrSet& A, const TarrSet& B, TarrSet& R);

/// R := the union of A and B cut to R's capacity; R keeps its length. Clears R first (with
/// emptyOmnium's message for length 0), then throws RangeError for an R of length 0,
/// OverflowError for one of more than 268435456 bytes, and RangeError at the first number
/// whose membership it asks of an operand of length 0 (B only for numbers that A lacks; R then
/// holds every number below that one). An operand that is R itself counts as cleared. Allocates
/// nothing but the message.
OMNIUMS_EXPORT void OmniumSum(const TarrSet& A, const TarrSet& B, TarrSet& R);

/// R := the intersection of A and B, with the smaller length. Shows emptyOmnium's message for
/// an R of length 0 and goes on. For an operand of length 0 it shows its own message, leaves R
/// of length 0 and throws OverflowError; so it does, R all zero, when the shorter operand has
/// more than 536870911 bytes. An operand that is R itself counts as cleared. Throws
/// std::bad_alloc when R cannot grow to the smaller length.
OMNIUMS_EXPORT void OmniumInterSection(const TarrSet& A, const TarrSet& B, TarrSet& R);

/// Whether A and B have the same members, whatever their lengths: [1] in 1 byte equals [1] in
/// 2 bytes here, while A == B compares bytes and lengths. Throws RangeError if either has
/// length 0.
OMNIUMS_EXPORT bool OmniumsEqual(const TarrSet& A, const TarrSet& B);

// ---- Texts ----------------------------------------------------------------------------------

/// text := the members in ascending order separated by ", ". Clears text first, then throws
/// RangeError for length 0 and OverflowError for 268435456 bytes or more; std::bad_alloc when
/// the text cannot be held, text then empty.
OMNIUMS_EXPORT void OmniumMembersText(const TarrSet& S, std::u16string& text);

/// text := the set-constructor text, such as "[0..5,14]"; "[]" for a set of length 0. Throws
/// OverflowError for 268435456 bytes or more, and std::bad_alloc when the text cannot be held,
/// leaving text as it was.
OMNIUMS_EXPORT void OmniumToConstructor(const TarrSet& S, std::u16string& text);

// ---- Parser ---------------------------------------------------------------------------------

/// Cleans text in place (everything before the first digit and every character but digits,
/// "," and "." removed) and builds result from the list of numbers and ranges it holds, sized
/// by its largest number; a number after a single dot is read as a mistyped range mark and the
/// missing "." is inserted into text. A faulty list shows a message and leaves result sized but
/// not written (an empty set when result came empty). Throws ConversionError for a number above
/// 2147483647, RangeError for a cleaned text of more than 65535 characters and for a number or
/// fault at a position above 255, and std::bad_alloc when the set cannot be held.
OMNIUMS_EXPORT void OmniumConstructor(std::u16string& text, TarrSet& result);

} // namespace Omniums
