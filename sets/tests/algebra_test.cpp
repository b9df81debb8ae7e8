/*
 * Checks difference, union, intersection and equality of byte-array sets against results worked
 * out by hand, where number n is bit n % 8 of byte n / 8. A case gives two operands, what R holds
 * beforehand and the bytes expected, so the tests pin a result's length and the fate of old
 * content as well as its members. Messages shown on the way gather in messages and are compared in
 * order. Error cases of the routines that write R also check the state it is left in. The Algebra
 * tests repeat per instruction path, the AlgebraLimits tests run once.
 */
#include "paths.h"
#include "recording_test.h"
#include "routines.h"
#include "sets.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <initializer_list>

using namespace Omniums;
using Omniums::test::RecordingTest;
using Omniums::test::setOf;

namespace {

// Compared as a whole string, so the spelling must stay equal to what the library shows, "empted"
// included.
const std::u16string emptyMessage = u"procedure emptyOmnium, a set which should be empted, was "
                                    u"not allocated RAM, correct the program!";
const std::u16string intersectionMessage =
    u"procedure \"OmniumInterSection\", at least one of data container was not allocated "
    u"RAM\r\nProgram error, turn to the author";

using Messages = std::vector<std::u16string>;

/// length bytes of a pattern that no result of these tests matches by chance.
TarrSet junk(std::size_t length) {
    TarrSet s(length);
    // Gives 0xA5, 0xB8, 0x9F for i = 0, 1, 2. The bytes depend on nothing but the index, so
    // junk(4) can be built afresh to show that an R was left untouched.
    for (std::size_t i = 0; i < length; ++i)
        s[i] = static_cast<std::uint8_t>(0xA5 ^ (i * 29));
    return s;
}

// Works on its own copy of s, which must hold at least one byte because back() of an empty
// container is undefined.
TarrSet withLastByte(TarrSet s, std::uint8_t last) {
    s.back() = last;
    return s;
}

// Also true for a set of length 0, so callers check the length separately.
bool allBytesZero(const TarrSet& s) {
    return std::all_of(s.begin(), s.end(), [](std::uint8_t b) { return b == 0; });
}

// r is what R holds before the call. expected is compared by length and bytes, so {3} in one byte
// differs from {3} in two.
struct AlgebraCase {
    const char* name;
    TarrSet a, b, r, expected;
};

class Algebra : public test::OnEveryPath<RecordingTest> {
protected:
    /// Runs routine on each case, R starting as the case's r, and expects the case's result.
    template <std::size_t N>
    static void expectResults(test::ResultRoutine routine, const AlgebraCase (&cases)[N]) {
        for (const auto& c : cases) {
            TarrSet r = c.r;
            routine(c.a, c.b, r);
            EXPECT_EQ(r, c.expected) << c.name;
        }
    }
};

/// Sets at the limits of the arithmetic: 256 MiB and more, on the path in use.
class AlgebraLimits : public RecordingTest {};

// ---- Difference -----------------------------------------------------------------------------

TEST_P(Algebra, DifferenceHasTheMinuendsLengthAndOnlyItsMembersNotInTheSubtrahend) {
    // 17 bytes are two 8-byte words and one byte over. In the first 9, 0xFF without 0x0F leaves
    // 0xF0; the other 8 lie beyond the subtrahend and stay 0xFF.
    TarrSet longA(17, 0xFF);
    TarrSet longB(9, 0x0F);
    TarrSet longExpected(17, 0xFF);
    std::fill_n(longExpected.begin(), 9, 0xF0);
    const AlgebraCase cases[] = {
        {"shorter subtrahend", setOf(2, {1, 9, 15}), setOf(1, {1, 3}), {}, setOf(2, {9, 15})},
        {"longer subtrahend", setOf(1, {0, 5}), setOf(3, {5, 20}), {}, setOf(1, {0})},
        {"R had 5 bytes and members", setOf(2, {1, 9, 15}), setOf(1, {1, 3}), junk(5),
         setOf(2, {9, 15})},
        {"R shorter than A", setOf(3, {0, 23}), setOf(3, {23}), junk(1), setOf(3, {0})},
        {"whole words and a tail", longA, longB, junk(3), longExpected},
        {"disjoint", setOf(9, {70, 71}), setOf(9, {0, 64, 69}), {}, setOf(9, {70, 71})},
    };
    expectResults(OmniumDifference, cases);
    // Some cases start with R of length 0, which draws no message here, unlike in the union and
    // the intersection.
    EXPECT_TRUE(messages.empty());
}

TEST_P(Algebra, DifferenceWithAnOperandOfLengthZeroFailsAndLeavesRUntouched) {
    const TarrSet some = setOf(2, {3, 9});
    for (const auto& [a, b] : {std::pair{TarrSet{}, some}, std::pair{some, TarrSet{}},
                               std::pair{TarrSet{}, TarrSet{}}}) {
        TarrSet r = junk(4);
        EXPECT_THROW(OmniumDifference(a, b, r), RangeError);
        EXPECT_EQ(r, junk(4));
    }
    EXPECT_TRUE(messages.empty());
}

// ---- Union ----------------------------------------------------------------------------------

TEST_P(Algebra, SumKeepsRsLengthAndCutsTheUnionToIt) {
    // In "A longer than B" an R of 8 bytes ends at number 63, so 64 and 65 drop out and 7 remains.
    // In "overlapping words" 0x0F | 0x30 gives 0x3F for 16 bytes, and the 17th, beyond both
    // operands, goes from 1 to 0.
    const AlgebraCase cases[] = {
        {"cut to one byte, old member gone", setOf(2, {2, 12}), setOf(1, {3}), setOf(1, {7}),
         setOf(1, {2, 3})},
        {"R longer than both", setOf(1, {0}), setOf(2, {15}), junk(10), setOf(10, {0, 15})},
        {"B longer than A", setOf(1, {1}), setOf(9, {8, 71}), junk(9), setOf(9, {1, 8, 71})},
        {"A longer than B", setOf(9, {64, 65}), setOf(1, {7}), junk(8), setOf(8, {7})},
        {"overlapping words", TarrSet(16, 0x0F), TarrSet(16, 0x30), TarrSet(17, 1),
         withLastByte(TarrSet(17, 0x3F), 0)},
    };
    expectResults(OmniumSum, cases);
    EXPECT_TRUE(messages.empty());
}

TEST_P(Algebra, SumIntoRLengthZeroShowsTheMessageThenFails) {
    for (const auto& a : {TarrSet{}, setOf(1, {1})}) {
        messages.clear();
        TarrSet r;
        EXPECT_THROW(OmniumSum(a, setOf(1, {2}), r), RangeError);
        EXPECT_TRUE(r.empty());
        EXPECT_EQ(messages, Messages{emptyMessage});
    }
}

TEST_P(Algebra, SumWithALengthZeroFailsAtOnceWithRCleared) {
    for (const auto& b : {TarrSet{}, setOf(1, {2})}) {
        TarrSet r = junk(3);
        EXPECT_THROW(OmniumSum(TarrSet{}, b, r), RangeError);
        // R was cleared before A was asked for number 0, so three zero bytes remain, whatever B's
        // length.
        EXPECT_EQ(r, TarrSet(3, 0));
    }
    EXPECT_TRUE(messages.empty());
}

// B matters just where A lacks a number. With A = 0x17 the numbers 0, 1 and 2 go into R, 3 is
// missing and turning to B throws, so 4 is not reached and R holds 0x07. In "A shorter than R" the
// gap is 16, the first number past A's end.
TEST_P(Algebra, SumWithBLengthZeroFailsAtTheFirstNumberALacks) {
    // R then holds every number below that first gap of A.
    const AlgebraCase cases[] = {
        {"gap at 3", TarrSet{0x17}, {}, junk(2), TarrSet{0x07, 0}},
        {"gap at 20", TarrSet{0xFF, 0xFF, 0x0F}, {}, junk(4), TarrSet{0xFF, 0xFF, 0x0F, 0}},
        {"gap at 0", TarrSet{0, 0xFF}, {}, junk(2), TarrSet{0, 0}},
        {"A shorter than R", TarrSet{0xFF, 0xFF}, {}, junk(3), TarrSet{0xFF, 0xFF, 0}},
        {"gap in a later word",
         withLastByte(TarrSet(11, 0xFF), 0xFE),
         {},
         junk(11),
         withLastByte(TarrSet(11, 0xFF), 0)},
    };
    for (const auto& c : cases) {
        TarrSet r = c.r;
        EXPECT_THROW(OmniumSum(c.a, c.b, r), RangeError) << c.name;
        EXPECT_EQ(r, c.expected) << c.name;
    }
    EXPECT_TRUE(messages.empty());
}

// In "A longer than R" the numbers stop at 15, so A's zero third byte, which would bring B in, is
// not reached.
TEST_P(Algebra, SumNeverAsksBWhenAHoldsEveryNumberBelowRsCapacity) {
    const AlgebraCase cases[] = {
        {"full byte", TarrSet{0xFF}, {}, setOf(1, {}), TarrSet{0xFF}},
        {"A longer than R", TarrSet{0xFF, 0xFF, 0}, {}, junk(2), TarrSet{0xFF, 0xFF}},
        {"whole words", TarrSet(24, 0xFF), {}, junk(24), TarrSet(24, 0xFF)},
    };
    expectResults(OmniumSum, cases);
    EXPECT_TRUE(messages.empty());
}

TEST_F(AlgebraLimits, SumAcceptsRUpToItsArithmeticLimitAndClearsALongerOneBeforeOverflowing) {
    // The last number of 268435456 bytes is 2147483647, the largest signed 32-bit value. The 0x11
    // fill would show up in a byte that was not cleared.
    TarrSet r(268435456, 0x11);
    OmniumSum(setOf(1, {0}), setOf(1, {1}), r);
    EXPECT_EQ(r.size(), 268435456u);
    EXPECT_EQ(r[0], 3);
    EXPECT_TRUE(std::all_of(r.begin() + 1, r.end(), [](std::uint8_t b) { return b == 0; }));

    // One byte more takes the last number to 2147483655. Refilling with 0x11 makes sure that the
    // zeros found afterwards come from the failing call.
    r.assign(268435457, 0x11);
    EXPECT_THROW(OmniumSum(setOf(1, {0}), setOf(1, {1}), r), OverflowError);
    EXPECT_EQ(r.size(), 268435457u);
    EXPECT_TRUE(allBytesZero(r));
    EXPECT_TRUE(messages.empty());
}

// ---- Intersection ---------------------------------------------------------------------------

TEST_P(Algebra, IntersectionHasTheShorterLengthAndTheCommonMembers) {
    const AlgebraCase cases[] = {
        {"A longer, R of 5 bytes", setOf(3, {1, 4, 6, 20}), setOf(1, {4, 5, 6}), junk(5),
         setOf(1, {4, 6})},
        {"B longer", setOf(1, {0, 7}), setOf(2, {7, 8}), setOf(1, {3}), setOf(1, {7})},
        {"words and a tail", TarrSet(19, 0x3C), TarrSet(21, 0x0F), {}, TarrSet(19, 0x0C)},
        {"nothing in common", setOf(9, {1, 70}), setOf(9, {2, 71}), junk(2), TarrSet(9, 0)},
    };
    for (const auto& c : cases) {
        // The expected messages depend on the case's own R, so those of the previous case must go.
        messages.clear();
        TarrSet r = c.r;
        OmniumInterSection(c.a, c.b, r);
        EXPECT_EQ(r, c.expected) << c.name;
        // R of length 0 draws emptyOmnium's message, then the routine goes on.
        EXPECT_EQ(messages, c.r.empty() ? Messages{emptyMessage} : Messages{}) << c.name;
    }
}

TEST_P(Algebra, IntersectionWithAnOperandOfLengthZeroShowsItsMessageThenOverflows) {
    struct Case {
        const char* name;
        TarrSet a, b, r;
        Messages expected;
    };
    const Case cases[] = {
        {"A of length 0", {}, setOf(1, {1}), junk(3), {intersectionMessage}},
        {"B of length 0", setOf(1, {1}), {}, junk(3), {intersectionMessage}},
        {"both", {}, {}, junk(1), {intersectionMessage}},
        {"and R of length 0", {}, setOf(2, {1}), {}, {emptyMessage, intersectionMessage}},
    };
    for (const auto& c : cases) {
        messages.clear();
        TarrSet r = c.r;
        // R is cleared, keeping its length, before the routine's own message.
        std::vector<TarrSet> seen;
        // Takes over from the recording handler, so it must add to messages itself. It also copies
        // R as it stands at the moment of the message; r and seen belong to this round of the
        // loop, hence a new handler per case.
        setMessageHandler([&](const std::u16string& m) {
            seen.push_back(r);
            messages.push_back(m);
        });
        EXPECT_THROW(OmniumInterSection(c.a, c.b, r), OverflowError) << c.name;
        // Between the message and the exception R shrinks to the shorter operand's length, 0.
        EXPECT_TRUE(r.empty()) << c.name;
        EXPECT_EQ(messages, c.expected) << c.name;
        // The last snapshot is the one that belongs to intersectionMessage; with R of length 0,
        // emptyMessage has made one before it.
        EXPECT_EQ(seen.back(), TarrSet(c.r.size(), 0)) << c.name;
    }
}

TEST_F(AlgebraLimits, IntersectionAcceptsUpToItsArithmeticLimitAndOverflowsBeyond) {
    // 8 * n - 1 fits an unsigned 32-bit number up to n = 536870911 bytes: that intersection is
    // made in full, up to its last number 4294967287.
    TarrSet a;
    // Leaves room for the byte pushed later, so that push_back need not move half a gigabyte.
    a.reserve(536870912);
    a.assign(536870911, 0);
    a.front() = 0x0F;
    a.back() = 0x81;
    // Two bytes longer than a, so a sets the result's length in both calls.
    TarrSet b(536870913, 0);
    b.front() = 0x3C;
    // The same index as a.back(): 0x81 & 0x80 keeps bit 7, number 4294967287. At the front 0x0F &
    // 0x3C gives 0x0C.
    b[536870910] = 0x80;
    TarrSet r(3, 0xFF);
    r.reserve(536870912);
    OmniumInterSection(a, b, r);
    ASSERT_EQ(r.size(), 536870911u);
    EXPECT_EQ(r.front(), 0x0C);
    EXPECT_EQ(r.back(), 0x80);
    EXPECT_TRUE(std::all_of(r.begin() + 1, r.end() - 1, [](std::uint8_t x) { return x == 0; }));

    // One byte more and R is left all zero at the shorter length, then the overflow error
    // follows.
    a.push_back(0);
    // 8 * 536870912 is 2^32, one more than 32 bits hold. The operands still share members, so an
    // all-zero R shows that none was written before the error.
    EXPECT_THROW(OmniumInterSection(a, b, r), OverflowError);
    EXPECT_EQ(r.size(), 536870912u);
    EXPECT_TRUE(allBytesZero(r));
    EXPECT_TRUE(messages.empty());
}

// ---- Equality -------------------------------------------------------------------------------

TEST_P(Algebra, EqualityComparesMembersWhateverTheLengths) {
    // Number 512, in the ninth 8-byte word. Against 8 zero bytes the difference lies wholly past
    // the shorter set's end, where a comparison of the common length would miss it.
    TarrSet late(65, 0);
    late[64] = 1;
    TarrSet early(65, 0);
    early[0] = 1;
    struct Case {
        const char* name;
        TarrSet a, b;
        bool equal;
    };
    const Case cases[] = {
        {"same member, 1 and 4 bytes", setOf(1, {3}), setOf(4, {3}), true},
        {"extra byte 11", TarrSet{5, 11}, TarrSet{5}, false},
        {"first byte differs", TarrSet{1, 0}, TarrSet{2, 0}, false},
        {"same bytes", TarrSet{1, 2, 3}, TarrSet{1, 2, 3}, true},
        {"member in a later word", late, TarrSet(8, 0), false},
        {"zero tail over words", early, TarrSet{1}, true},
        {"difference in the last byte", TarrSet(9, 7), withLastByte(TarrSet(9, 7), 6), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OmniumsEqual(c.a, c.b), c.equal) << c.name;
        // Puts the longer set on the other side, so both orders of lengths are tried.
        EXPECT_EQ(OmniumsEqual(c.b, c.a), c.equal) << c.name << ", swapped";
    }
    EXPECT_TRUE(messages.empty());
}

TEST_P(Algebra, EqualityWithAnOperandOfLengthZeroFails) {
    EXPECT_THROW(OmniumsEqual(TarrSet{}, TarrSet{1}), RangeError);
    EXPECT_THROW(OmniumsEqual(TarrSet{1}, TarrSet{}), RangeError);
    // Two sets of length 0 do not count as equal; comparing them is an error too.
    EXPECT_THROW(OmniumsEqual(TarrSet{}, TarrSet{}), RangeError);
    EXPECT_TRUE(messages.empty());
}

// ---- A result that is also an operand -------------------------------------------------------

TEST_P(Algebra, AResultThatIsAnOperandActsAsTheStepwiseRoutineWould) {
    const TarrSet x = setOf(3, {1, 9, 17, 20});
    const TarrSet y = setOf(2, {1, 2, 9, 10});

    TarrSet s = x; // the difference reads its operands before it writes R
    OmniumDifference(s, y, s);
    EXPECT_EQ(s, setOf(3, {17, 20}));
    s = x;
    OmniumDifference(y, s, s);
    EXPECT_EQ(s, setOf(2, {2, 10}));
    s = x;
    OmniumDifference(s, s, s);
    EXPECT_EQ(s, TarrSet(3, 0));

    s = x; // the union clears R first: an operand that is R counts as empty
    // A is already empty when it is read, so y's members remain, in the 3 bytes of s.
    OmniumSum(s, y, s);
    EXPECT_EQ(s, setOf(3, {1, 2, 9, 10}));
    s = x;
    OmniumSum(y, s, s);
    EXPECT_EQ(s, setOf(3, {1, 2, 9, 10}));
    s = x;
    OmniumSum(s, s, s);
    EXPECT_EQ(s, TarrSet(3, 0));
    s = x;
    EXPECT_THROW(OmniumSum(s, TarrSet{}, s), RangeError); // A, cleared, lacks 0
    EXPECT_EQ(s, TarrSet(3, 0));

    s = x; // so does the intersection
    OmniumInterSection(s, y, s);
    // A cleared operand shares nothing with y, and the length is that of y, the shorter.
    EXPECT_EQ(s, TarrSet(2, 0));
    s = x;
    OmniumInterSection(y, s, s);
    EXPECT_EQ(s, TarrSet(2, 0));

    TarrSet r = junk(2); // operands that are one set, R apart
    // R keeps its 2 bytes, which end at number 15, so 17 and 20 are cut off. The intersection
    // below takes its length from the operands instead and brings the same r to 3 bytes.
    OmniumSum(x, x, r);
    EXPECT_EQ(r, setOf(2, {1, 9}));
    OmniumInterSection(x, x, r);
    EXPECT_EQ(r, x);
    EXPECT_TRUE(OmniumsEqual(x, x));
    EXPECT_TRUE(messages.empty());
}

// TEST_P bodies run only for a suite that is instantiated. AlgebraLimits uses TEST_F and needs no
// such line.
OMNIUMS_ON_EVERY_PATH(Algebra);

} // namespace
