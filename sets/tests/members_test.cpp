/*
 * Checks the operations on sets held as byte vectors, where member n is bit n % 8 of byte n / 8
 * and a set of L bytes holds the numbers 0 to 8 * L - 1. Each test runs an operation, then
 * compares the bytes, the count or the answer with values worked out apart from it. Failures come
 * in two forms: an exception, or a message text that the fixture gathers in messages, so tests
 * compare that list whole or expect it empty. Counting runs once for each instruction path; the
 * other operations run once.
 */
#include "detail.h"
#include "paths.h"
#include "recording_test.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

using namespace Omniums;
using Omniums::test::RecordingTest;

namespace {

// Compared whole with what the library shows, so a change in wording, spacing or punctuation on
// either side fails the tests.
const std::u16string copyMessage = u"copyOmnium: Set2 is of greater capacity than Set1, so, may "
                                   u"be, not all components from the Set2 were copied to the Set1";
const std::u16string emptyMessage = u"procedure emptyOmnium, a set which should be empted, was "
                                    u"not allocated RAM, correct the program!";

// Both numbers come as text because the largest is "-1" for a set of no bytes, which an unsigned
// number could not express.
std::u16string includeMessage(const std::u16string& number, const std::u16string& largest) {
    return u"Procedure \"IncludeToOmnium\", program error.\r\nNumber " + number +
           u" could not be included to set because was too big (because of lack of the target "
           u"container capacity).\r\nNumbers should be<=" +
           largest;
}

TEST(MemberPlace, GivesByteIndexAndMask) {
    struct Case {
        std::uint32_t n, mask, index;
    };
    // 13 is 8 + 5, hence byte 1 and mask 1 << 5 = 32. The last case is the largest 32-bit number:
    // 4294967295 / 8 = 536870911, remainder 7, mask 128.
    for (const Case c : {Case{0, 1, 0}, Case{7, 128, 0}, Case{8, 1, 1}, Case{13, 32, 1},
                         Case{4294967295u, 128, 536870911}}) {
        std::uint32_t mask = 0, index = 0;
        memberPlace(c.n, mask, index);
        EXPECT_EQ(mask, c.mask) << c.n;
        EXPECT_EQ(index, c.index) << c.n;
    }
}

class Members : public RecordingTest {};

TEST_F(Members, IncludeSetsTheBitOfEachNumber) {
    struct Case {
        std::uint32_t n;
        TarrSet after;
    };
    // First and last bit of each of the two bytes, so that a slip across the byte boundary shows.
    for (const auto& c :
         {Case{0, {1, 0}}, Case{7, {128, 0}}, Case{8, {0, 1}}, Case{15, {0, 128}}}) {
        TarrSet s(2, 0);
        IncludeToOmnium(s, c.n);
        EXPECT_EQ(s, c.after) << c.n;
        EXPECT_TRUE(inOmnium(c.n, s));
        IncludeToOmnium(s, c.n); // twice is once
        EXPECT_EQ(s, c.after);
    }
    TarrSet s(1, 0);
    for (std::uint32_t n = 0; n < 8; ++n)
        IncludeToOmnium(s, n);
    EXPECT_EQ(s, TarrSet{255});
    EXPECT_TRUE(messages.empty());
}

TEST_F(Members, IncludeBeyondCapacityShowsTheMessageAndChangesNothing) {
    struct Case {
        std::size_t length;
        std::uint32_t n;
        std::u16string number, largest;
    };
    // The largest number is 8 * length - 1: 7 for one byte, 23 for three. Length zero gives -1, so
    // there even 0 is refused, by message and not by exception.
    for (const auto& c :
         {Case{1, 8, u"8", u"7"}, Case{2, 20, u"20", u"15"}, Case{0, 0, u"0", u"-1"},
          Case{0, 5, u"5", u"-1"}, Case{3, 4294967295u, u"4294967295", u"23"}}) {
        messages.clear();
        // The mixed fill 0x5A has bits both set and clear, so a stray set or clear can show in the
        // comparison with before.
        TarrSet s(c.length, 0x5A);
        const TarrSet before = s;
        IncludeToOmnium(s, c.n);
        EXPECT_EQ(s, before);
        EXPECT_EQ(messages, std::vector<std::u16string>{includeMessage(c.number, c.largest)});
    }
}

TEST_F(Members, InOmniumIsFalseBeyondCapacityAndFailsOnLengthZero) {
    const TarrSet s{0b1000'0001};
    EXPECT_TRUE(inOmnium(0, s));
    EXPECT_TRUE(inOmnium(7, s));
    EXPECT_FALSE(inOmnium(1, s));
    EXPECT_FALSE(inOmnium(8, s));
    EXPECT_FALSE(inOmnium(4294967295u, s));
    // An empty set raises the error whatever the number is, even one that a longer set would
    // simply answer with false.
    EXPECT_THROW(inOmnium(0, TarrSet{}), RangeError);
    EXPECT_THROW(inOmnium(4294967295u, TarrSet{}), RangeError);
    EXPECT_TRUE(messages.empty());
}

TEST_F(Members, ExcludeClearsOnlyItsBitAndIsSilentOtherwise) {
    TarrSet s{255, 1};
    // 255 without bit 3 (value 8) is 247; the second byte shows that the neighbour is left alone.
    excludeFromOmnium(3, s);
    EXPECT_EQ(s, (TarrSet{247, 1}));
    excludeFromOmnium(3, s);  // twice is once
    excludeFromOmnium(9, s);  // absent
    excludeFromOmnium(16, s); // beyond the capacity
    excludeFromOmnium(4294967295u, s);
    EXPECT_EQ(s, (TarrSet{247, 1}));
    TarrSet none;
    excludeFromOmnium(0, none);
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(messages.empty());
}

/// cardOmnium on each instruction path.
class Cardinality : public test::OnEveryPath<RecordingTest> {};

TEST_P(Cardinality, CountsEveryMember) {
    EXPECT_EQ(cardOmnium(TarrSet{255}), 8u);
    EXPECT_EQ(cardOmnium(TarrSet(9, 0)), 0u);
    // Eight bytes of one bit each, then 8 and 2 bits, make 18. Ten bytes are one 8-byte word and a
    // tail of two.
    EXPECT_EQ(cardOmnium(TarrSet{1, 2, 4, 8, 16, 32, 64, 128, 255, 3}), 18u);
    // Lengths around the word size, where word code breaks.
    for (std::size_t length : {1u, 7u, 8u, 9u, 63u, 64u, 65u}) {
        TarrSet s(length, 0);
        std::uint32_t expected = 0;
        for (std::size_t i = 0; i < length; ++i) {
            // The cast keeps the value modulo 256, for example i = 7 gives 270 and so 14; the
            // bytes vary but are the same in each run.
            s[i] = static_cast<std::uint8_t>(i * 37 + 11);
            for (int b = 0; b < 8; ++b)
                expected += (s[i] >> b) & 1;
        }
        EXPECT_EQ(cardOmnium(s), expected) << length;
    }
    EXPECT_THROW(cardOmnium(TarrSet{}), RangeError);
}

TEST_P(Cardinality, AgreesWithAByteByByteCountAcrossEveryBlockSize) {
    // The count runs in blocks of 32 and 8 bytes with a byte tail; every length up to 300 meets
    // each block edge.
    std::uint32_t state = 12345;
    // A linear congruential generator on unsigned arithmetic, whose wrap-around is defined. Its
    // low bits repeat after short periods, which is why the bytes are taken from bit 16 up.
    auto next = [&] { return state = state * 1103515245u + 12345u; };
    for (std::size_t length = 1; length <= 300; ++length) {
        TarrSet s(length);
        std::uint32_t expected = 0;
        for (auto& byte : s) {
            byte = static_cast<std::uint8_t>(next() >> 16);
            expected += static_cast<std::uint32_t>(std::popcount(byte));
        }
        ASSERT_EQ(cardOmnium(s), expected) << length;
        // All bits set gives the highest count a length can have, where counters too narrow for
        // their partial sums would overflow.
        std::fill(s.begin(), s.end(), std::uint8_t{255});
        ASSERT_EQ(cardOmnium(s), 8 * length) << length;
    }
}

// Member numbers of other integer types are converted with a check: a negative one or one above
// 4294967295 raises the range error and changes nothing, instead of naming another member.
template <class T>
class CheckedMemberNumbers : public RecordingTest {};

using OtherIntegers = ::testing::Types<int, long, long long, short, signed char, unsigned long,
                                       unsigned long long, std::uint16_t, char16_t>;
TYPED_TEST_SUITE(CheckedMemberNumbers, OtherIntegers);

TYPED_TEST(CheckedMemberNumbers, InRangeValuesActAsTheUnsignedNumber) {
    using T = TypeParam;
    // Two bytes hold 0 to 15. The small numbers used below fit signed char, the narrowest type in
    // the list.
    TarrSet s(2, 0);
    IncludeToOmnium(s, T{9});
    EXPECT_EQ(s, (TarrSet{0, 2}));
    EXPECT_TRUE(inOmnium(T{9}, s));
    EXPECT_FALSE(inOmnium(T{100}, s)); // beyond the capacity, as for an unsigned number
    std::uint32_t mask = 0, index = 0;
    memberPlace(T{13}, mask, index);
    EXPECT_EQ(mask, 32u);
    EXPECT_EQ(index, 1u);
    excludeFromOmnium(T{9}, s);
    EXPECT_EQ(s, (TarrSet{0, 0}));
    IncludeToOmnium(s, T{16}); // one past the capacity: the message names the number
    // The fixture is a template here, so its members are found only through this->.
    EXPECT_EQ(this->messages, std::vector<std::u16string>{includeMessage(u"16", u"15")});
    // int has 31 value digits and cannot hold 4294967295, so the braces would not compile for it;
    // the narrower types are left out likewise.
    if constexpr (std::numeric_limits<T>::digits >= 32) {
        this->messages.clear();
        IncludeToOmnium(s, T{4294967295u});
        EXPECT_EQ(this->messages,
                  std::vector<std::u16string>{includeMessage(u"4294967295", u"15")});
        EXPECT_FALSE(inOmnium(T{4294967295u}, s));
    }
}

// The types that hold numbers outside the member numbers' range.
template <class T>
class CheckedOutOfRangeNumbers : public RecordingTest {};

using WideOrSignedIntegers =
    ::testing::Types<int, long, long long, short, signed char, unsigned long, unsigned long long>;
// The two 16-bit unsigned types are missing from this list because each value they hold is a valid
// member number.
TYPED_TEST_SUITE(CheckedOutOfRangeNumbers, WideOrSignedIntegers);

TYPED_TEST(CheckedOutOfRangeNumbers, RaiseTheRangeErrorAndChangeNothing) {
    using T = TypeParam;
    // Must return early: neither branch below would add a number for such a type, and the check
    // that wrong is not empty would fail.
    if constexpr (std::is_unsigned_v<T> && std::numeric_limits<T>::digits == 32) {
        // A 32-bit unsigned long (i386, armhf) holds no wrong number: its largest value is the
        // largest member number.
        std::uint32_t mask = 0, index = 0;
        memberPlace(std::numeric_limits<T>::max(), mask, index);
        EXPECT_EQ(index, 536870911u);
        EXPECT_EQ(mask, 128u);
        return;
    }
    std::vector<T> wrong;
    // Decided at compile time, since T{-1} is a narrowing error for an unsigned type.
    if constexpr (std::is_signed_v<T>)
        wrong.insert(wrong.end(), {T{-1}, std::numeric_limits<T>::min()});
    if constexpr (std::numeric_limits<T>::digits > 32)
        wrong.insert(wrong.end(), {T{4294967296u}, T{4294967299u}, std::numeric_limits<T>::max()});
    ASSERT_FALSE(wrong.empty());
    for (const T n : wrong) {
        // 4294967299 would otherwise be 3, and -1 would be 4294967295.
        TarrSet s{0b0000'1000};
        // The set holds member 3, so 4294967299 cut to 32 bits would be found by inOmnium and
        // removed by excludeFromOmnium.
        const TarrSet before = s;
        EXPECT_THROW(IncludeToOmnium(s, n), RangeError);
        EXPECT_THROW(excludeFromOmnium(n, s), RangeError);
        EXPECT_THROW((void)inOmnium(n, s), RangeError);
        // Starting from 7 shows that the outputs are not written before the number is checked.
        std::uint32_t mask = 7, index = 7;
        EXPECT_THROW(memberPlace(n, mask, index), RangeError);
        EXPECT_EQ(mask, 7u);
        EXPECT_EQ(index, 7u);
        EXPECT_EQ(s, before);
    }
    // Catches -1 taken as 4294967295: including that would show the capacity message instead of
    // raising the error.
    EXPECT_TRUE(this->messages.empty());
}

TEST_F(Members, PlainLiteralsAndUnsignedNumbersWorkAsBefore) {
    TarrSet s(1, 0);
    IncludeToOmnium(s, 5); // an int
    IncludeToOmnium(s, 6u);
    IncludeToOmnium(s, std::uint32_t{7});
    EXPECT_EQ(s, TarrSet{0b1110'0000});
    EXPECT_TRUE(inOmnium(5, s));
    EXPECT_THROW(IncludeToOmnium(s, -1), RangeError);
    EXPECT_THROW((void)inOmnium(4294967299, s), RangeError); // a long
    EXPECT_EQ(s, TarrSet{0b1110'0000});
}

TEST(SetComparison, EqualityOfTarrSetsComparesBytesWhileOmniumsEqualComparesMembers) {
    const TarrSet shortSet{0b10};
    const TarrSet longSet{0b10, 0};
    // The vectors differ in length, yet the extra zero byte holds no member.
    EXPECT_NE(shortSet, longSet);
    EXPECT_TRUE(OmniumsEqual(shortSet, longSet));
}

TEST_F(Members, CardOverflowsAtTheCountingLimit) {
    // 268435455 bytes have 2147483640 bits, which still fits a signed 32-bit number; one byte more
    // makes 2147483648, which does not. The limit depends on the length alone: the longer set
    // still has a single member and fails. The test needs over 256 MiB of memory.
    TarrSet largest(268435455, 0);
    largest.back() = 0x80;
    EXPECT_EQ(cardOmnium(largest), 1u);
    largest.push_back(0);
    EXPECT_THROW(cardOmnium(largest), OverflowError);
}

TEST_F(Members, CopyFromAShorterSetKeepsTheTail) {
    TarrSet set1{1, 2, 3};
    copyOmnium(set1, TarrSet{9});
    EXPECT_EQ(set1, (TarrSet{9, 2, 3}));
    TarrSet equal{0, 0, 0};
    copyOmnium(equal, TarrSet{4, 5, 6});
    EXPECT_EQ(equal, (TarrSet{4, 5, 6}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(Members, CopyFromALongerSetCopiesThenShowsTheMessage) {
    TarrSet set1{1};
    std::vector<TarrSet> seen;
    // Replaces the handler to look at set1 at the moment of the message. It must still append to
    // messages, which is checked below.
    setMessageHandler([&](const std::u16string& m) {
        seen.push_back(set1);
        messages.push_back(m);
    });
    copyOmnium(set1, TarrSet{7, 0, 0}); // zero extra bytes still draw the message
    EXPECT_EQ(set1, TarrSet{7});
    EXPECT_EQ(messages, std::vector<std::u16string>{copyMessage});
    EXPECT_EQ(seen, std::vector<TarrSet>{TarrSet{7}}); // the copy is done before the message
}

TEST_F(Members, CopyFailsOnLengthZeroAndChangesNothing) {
    TarrSet empty;
    TarrSet full{3};
    // Length zero fails on either side, as target here and as source next.
    EXPECT_THROW(copyOmnium(empty, full), RangeError);
    EXPECT_THROW(copyOmnium(full, empty), RangeError);
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(full, TarrSet{3});
    EXPECT_TRUE(messages.empty());
}

TEST_F(Members, EmptyZeroesEveryByteOrShowsItsMessage) {
    for (std::size_t length : {1u, 7u, 8u, 9u, 64u, 65u}) {
        TarrSet s(length, 0xFF);
        emptyOmnium(s);
        EXPECT_EQ(s, TarrSet(length, 0));
    }
    EXPECT_TRUE(messages.empty());
    TarrSet none;
    // Unlike copying or counting, emptying a set of length zero shows a message and does not
    // throw.
    emptyOmnium(none);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(messages, std::vector<std::u16string>{emptyMessage});
}

// TEST_P bodies run only for a suite that is given its parameters, here the instruction paths.
OMNIUMS_ON_EVERY_PATH(Cardinality);

} // namespace
