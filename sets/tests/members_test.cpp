#include "recording_test.h"

#include <algorithm>
#include <bit>
#include <gtest/gtest.h>

using namespace Omniums;
using Omniums::test::RecordingTest;

namespace {

const std::u16string copyMessage = u"copyOmnium: Set2 is of greater capacity than Set1, so, may "
                                   u"be, not all components from the Set2 were copied to the Set1";
const std::u16string emptyMessage = u"procedure emptyOmnium, a set which should be empted, was "
                                    u"not allocated RAM, correct the program!";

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
    for (const auto& c :
         {Case{1, 8, u"8", u"7"}, Case{2, 20, u"20", u"15"}, Case{0, 0, u"0", u"-1"},
          Case{0, 5, u"5", u"-1"}, Case{3, 4294967295u, u"4294967295", u"23"}}) {
        messages.clear();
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
    EXPECT_THROW(inOmnium(0, TarrSet{}), RangeError);
    EXPECT_THROW(inOmnium(4294967295u, TarrSet{}), RangeError);
    EXPECT_TRUE(messages.empty());
}

TEST_F(Members, ExcludeClearsOnlyItsBitAndIsSilentOtherwise) {
    TarrSet s{255, 1};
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

TEST_F(Members, CardCountsEveryMember) {
    EXPECT_EQ(cardOmnium(TarrSet{255}), 8u);
    EXPECT_EQ(cardOmnium(TarrSet(9, 0)), 0u);
    EXPECT_EQ(cardOmnium(TarrSet{1, 2, 4, 8, 16, 32, 64, 128, 255, 3}), 18u);
    // Lengths around the word size, where word code breaks.
    for (std::size_t length : {1, 7, 8, 9, 63, 64, 65}) {
        TarrSet s(length, 0);
        std::uint32_t expected = 0;
        for (std::size_t i = 0; i < length; ++i) {
            s[i] = static_cast<std::uint8_t>(i * 37 + 11);
            for (int b = 0; b < 8; ++b)
                expected += (s[i] >> b) & 1;
        }
        EXPECT_EQ(cardOmnium(s), expected) << length;
    }
    EXPECT_THROW(cardOmnium(TarrSet{}), RangeError);
}

TEST_F(Members, CardAgreesWithAByteByByteCountAcrossEveryBlockSize) {
    // The count runs in blocks of 32 and 8 bytes with a byte tail; every length up to 300 meets
    // each block edge.
    std::uint32_t state = 12345;
    auto next = [&] { return state = state * 1103515245u + 12345u; };
    for (std::size_t length = 1; length <= 300; ++length) {
        TarrSet s(length);
        std::uint32_t expected = 0;
        for (auto& byte : s) {
            byte = static_cast<std::uint8_t>(next() >> 16);
            expected += static_cast<std::uint32_t>(std::popcount(byte));
        }
        ASSERT_EQ(cardOmnium(s), expected) << length;
        std::fill(s.begin(), s.end(), std::uint8_t{255});
        ASSERT_EQ(cardOmnium(s), 8 * length) << length;
    }
}

TEST_F(Members, CardOverflowsAtTheCountingLimit) {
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
    EXPECT_THROW(copyOmnium(empty, full), RangeError);
    EXPECT_THROW(copyOmnium(full, empty), RangeError);
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(full, TarrSet{3});
    EXPECT_TRUE(messages.empty());
}

TEST_F(Members, EmptyZeroesEveryByteOrShowsItsMessage) {
    for (std::size_t length : {1, 7, 8, 9, 64, 65}) {
        TarrSet s(length, 0xFF);
        emptyOmnium(s);
        EXPECT_EQ(s, TarrSet(length, 0));
    }
    EXPECT_TRUE(messages.empty());
    TarrSet none;
    emptyOmnium(none);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(messages, std::vector<std::u16string>{emptyMessage});
}

} // namespace
