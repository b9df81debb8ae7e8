/*
 * Checks the two texts made from a set, the member list and the constructor text with its ranges,
 * along with the decimal writer and the length counts behind them. A set is a byte array in which
 * number n is bit n % 8 of byte n / 8. Texts are compared with literals or with lists built by
 * std::to_string, and the counted lengths with the texts or with known totals. The suites named at
 * the end are parameterised to run on every path; the others run once, on the path in use.
 */
#include "decimal.h"
#include "detail.h"
#include "paths.h"
#include "recording_test.h"
#include "sets.h"
#include "text.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

using namespace Omniums;
using Omniums::test::printable;
using Omniums::test::RecordingTest;
using Omniums::test::setOf;

namespace {

// A set of length bytes holding first to last, both included. withRun(9, 62, 66) sets bits 6 and 7
// of byte 7 and bits 0 to 2 of byte 8. A last number beyond the capacity makes at() throw instead
// of writing past the end.
TarrSet withRun(std::size_t length, std::uint32_t first, std::uint32_t last) {
    TarrSet s(length, 0);
    for (std::uint32_t n = first; n <= last; ++n)
        s.at(n / 8) = static_cast<std::uint8_t>(s.at(n / 8) | (1u << (n % 8)));
    return s;
}

// One set with both of its expected texts; the name identifies the case in failure output.
struct TextCase {
    const char* name;
    TarrSet set;
    const char16_t* members; // null where the list is long; the differential test has it
    std::u16string constructor;
};

class SetTexts : public test::OnEveryPath<RecordingTest> {};

/// The largest sets, on the path in use.
class SetTextLimits : public RecordingTest {};

TEST_P(SetTexts, BothTextsOfASet) {
    // 126 bytes hold 0 to 1007, so 1007 is the very last bit. The pairs 9 and 10, 99 and 100, 999
    // and 1000 are neighbours, which gives ranges whose two ends differ in length.
    TarrSet bands(126, 0); // numbers whose decimal length changes
    for (std::uint32_t n : {0u, 9u, 10u, 99u, 100u, 999u, 1000u, 1007u})
        bands[n / 8] = static_cast<std::uint8_t>(bands[n / 8] | (1u << (n % 8)));
    const TextCase cases[] = {
        {"no members", setOf(1, {}), u"", u"[]"},
        {"no members, capacity 8000", setOf(1000, {}), u"", u"[]"},
        {"one member", setOf(1, {5}), u"5", u"[5]"},
        {"a run of two is a range", setOf(1, {3, 4}), u"3, 4", u"[3..4]"},
        {"both ends of a byte", setOf(1, {0, 7}), u"0, 7", u"[0,7]"},
        {"full byte", setOf(1, {0, 1, 2, 3, 4, 5, 6, 7}), u"0, 1, 2, 3, 4, 5, 6, 7", u"[0..7]"},
        {"ranges split by one gap", setOf(2, {1, 2, 3, 5, 6, 9}), u"1, 2, 3, 5, 6, 9",
         u"[1..3,5..6,9]"},
        {"singles", setOf(3, {8, 11, 17, 22}), u"8, 11, 17, 22", u"[8,11,17,22]"},
        {"run to the last number", setOf(1, {5, 6, 7}), u"5, 6, 7", u"[5..7]"},
        {"zero bytes at the end change nothing", setOf(40, {5, 6, 7}), u"5, 6, 7", u"[5..7]"},
        {"run across a word boundary", withRun(9, 62, 66), u"62, 63, 64, 65, 66", u"[62..66]"},
        {"run over whole words", withRun(32, 8, 247), nullptr, u"[8..247]"},
        {"run to the end of whole words", withRun(16, 1, 127), nullptr, u"[1..127]"},
        {"run then single at word ends", setOf(17, {63, 64, 127, 135}), u"63, 64, 127, 135",
         u"[63..64,127,135]"},
        {"decimal lengths", bands, u"0, 9, 10, 99, 100, 999, 1000, 1007",
         u"[0,9..10,99..100,999..1000,1007]"},
    };
    for (const auto& c : cases) {
        // Each text starts out filled, so a routine that appended instead of replacing would show.
        // The longer one below would also reveal a leftover tail.
        std::u16string text = u"old text";
        if (c.members != nullptr) {
            OmniumMembersText(c.set, text);
            EXPECT_EQ(text, c.members) << c.name;
        }
        text = u"old text that is longer than the new one";
        OmniumToConstructor(c.set, text);
        EXPECT_EQ(text, c.constructor) << c.name;
    }
    EXPECT_TRUE(messages.empty());
}

// The list has 10 + 180 + 2700 + 28000 = 30890 digits and 7999 separators of two units, 46888
// units in all. The expected text comes from std::to_string, independently of the library's own
// decimal writer.
TEST_P(SetTexts, MemberListOfEveryNumberBelow8000) {
    std::u16string expected;
    for (int n = 0; n < 8000; ++n) {
        const std::string digits = std::to_string(n);
        if (n != 0)
            expected += u", ";
        expected.append(digits.begin(), digits.end());
    }
    const TarrSet full(1000, 0xFF);
    std::u16string text;
    OmniumMembersText(full, text);
    EXPECT_EQ(text, expected);
    OmniumToConstructor(full, text);
    EXPECT_EQ(text, u"[0..7999]");
}

// The two routines differ on a set without bytes: the member list is an error, the constructor
// text is plain empty brackets.
TEST_P(SetTexts, LengthZero) {
    std::u16string text = u"old";
    EXPECT_THROW(OmniumMembersText(TarrSet{}, text), RangeError);
    EXPECT_TRUE(text.empty()); // cleared before the failure
    text = u"old";
    OmniumToConstructor(TarrSet{}, text);
    EXPECT_EQ(text, u"[]");
    EXPECT_TRUE(messages.empty());
}

TEST_F(SetTextLimits, TheLargestSetWorksAndOneByteMoreOverflows) {
    // 268435455 bytes: the numbers up to 2147483639, the largest capacity a signed 32-bit
    // number holds.
    TarrSet largest(268435455, 0);
    largest.front() = 1;
    // Bits 6 and 7 of the last byte: 268435454 * 8 + 6 = 2147483638, and the number after it.
    largest.back() = 0xC0;
    std::u16string text;
    OmniumMembersText(largest, text);
    EXPECT_EQ(text, u"0, 2147483638, 2147483639");
    OmniumToConstructor(largest, text);
    EXPECT_EQ(text, u"[0,2147483638..2147483639]");

    // One more byte makes the capacity 2147483648, one above the largest signed 32-bit number. The
    // added byte is zero, so the length alone must cause the error.
    largest.push_back(0);
    text = u"old";
    EXPECT_THROW(OmniumMembersText(largest, text), OverflowError);
    EXPECT_TRUE(text.empty()); // cleared before the failure
    text = u"old";
    EXPECT_THROW(OmniumToConstructor(largest, text), OverflowError);
    EXPECT_EQ(text, u"old"); // left as it was
    EXPECT_TRUE(messages.empty());
}

TEST(Decimal, NumbersAtEveryChangeOfLength) {
    std::vector<std::uint32_t> numbers{0, 4294967295u, 2147483647u, 2147483639u};
    // For 1000 this adds 999, 1000, 1001 and 1999. The counter has 64 bits because its last step
    // reaches 10000000000; in 32 bits it would wrap and the loop would not end there.
    for (std::uint64_t power = 1; power <= 1000000000; power *= 10)
        for (std::uint64_t n : {power - 1, power, power + 1, power * 2 - 1})
            numbers.push_back(static_cast<std::uint32_t>(n));
    for (const std::uint32_t n : numbers) {
        const std::string expected = std::to_string(n);
        char16_t buffer[12] = {};
        const char16_t* end = detail::writeDecimal(buffer, n);
        EXPECT_EQ(detail::decimalDigits(n), expected.size()) << n;
        // The length comes from the returned end pointer, so no terminator is needed. Ten digits
        // are the most a 32-bit number takes.
        EXPECT_EQ(std::u16string(buffer, static_cast<std::size_t>(end - buffer)),
                  std::u16string(expected.begin(), expected.end()))
            << n;
    }
}

class TextLengths : public test::OnEveryPath<> {};

TEST_P(TextLengths, MatchTheTextsWritten) {
    // The texts are written into buffers of exactly these sizes.
    const TarrSet sets[] = {
        setOf(1, {}),
        setOf(1, {0}),
        setOf(2, {9, 10}),
        withRun(200, 1, 1599),
        setOf(1300, {99, 100, 101, 999, 1000, 1001, 9999, 10000, 10001}),
        TarrSet(65, 0xAA),
        TarrSet(129, 0x77),
    };
    for (const auto& s : sets) {
        std::u16string members;
        std::u16string constructor;
        OmniumMembersText(s, members);
        OmniumToConstructor(s, constructor);
        // For 9 and 10 the texts are "9, 10" with 5 units and "[9..10]" with 7. A count that is
        // off would make the buffer too small or leave units unwritten.
        EXPECT_EQ(detail::membersTextLength(s.data(), s.size()), members.size())
            << printable(members);
        EXPECT_EQ(detail::constructorTextLength(s.data(), s.size()), constructor.size())
            << printable(constructor);
    }
}

TEST(TextLengthLimits, OfTheFullLargestSetAreCountedWithoutWritingThem) {
    // The full largest set: a member list of 24,658,692,568 units (numbers 0 to 2147483639,
    // each with its separator), far beyond memory; a constructor text of 16 units.
    const TarrSet full(268435455, 0xFF);
    // 20,363,725,290 digits plus two units for each of 2,147,483,640 members, less the two that
    // the last one does not need. The count passes 32 bits, so it has to be kept in 64.
    EXPECT_EQ(detail::membersTextLength(full.data(), full.size()), 24'658'692'568u);
    EXPECT_EQ(detail::constructorTextLength(full.data(), full.size()),
              std::u16string(u"[0..2147483639]").size());
}

TEST(TextLengthLimits, BeyondWhatThirtyTwoBitsCountAreExactAndRefusedWhereNoTextHoldsThem) {
    // Every other number below 939,524,096 (112 MiB of 0x55): a constructor text of
    // 4,642,064,926 units and a member list of 5,111,826,971. A 32-bit machine holds neither
    // text, so both routines refuse before they write: the list with its text cleared first, the
    // constructor with its text as it was.
    const TarrSet alternate(112 << 20, 0x55);
    // No two members are neighbours, so each is an item of its own. With 469,762,048 members, the
    // list spends two units on each separator and the constructor one, plus its brackets, which
    // makes the list 469,762,045 units longer.
    EXPECT_EQ(detail::constructorTextLength(alternate.data(), alternate.size()), 4'642'064'926u);
    EXPECT_EQ(detail::membersTextLength(alternate.data(), alternate.size()), 5'111'826'971u);
    // Compiled to run only where std::size_t is narrower than 64 bits; elsewhere the counts alone
    // are checked.
    if constexpr (sizeof(std::size_t) < sizeof(std::uint64_t)) {
        std::u16string text = u"before";
        EXPECT_THROW(OmniumToConstructor(alternate, text), std::bad_alloc);
        EXPECT_EQ(text, u"before");
        EXPECT_THROW(OmniumMembersText(alternate, text), std::bad_alloc);
        EXPECT_EQ(text, u"");
    }
}

// A TEST_P suite has no tests to run until it is instantiated, so a new parameterised suite needs
// a line here too.
OMNIUMS_ON_EVERY_PATH(SetTexts);
OMNIUMS_ON_EVERY_PATH(TextLengths);

} // namespace
