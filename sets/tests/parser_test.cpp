/*
 * Runs OmniumConstructor on written-out texts and compares the text it leaves, the set, the
 * recorded messages and the exception with literal expectations. Together the cases pin the order
 * of its steps: clean the text, check its length, convert the numbers, size the set, then scan.
 * How far a call got shows in what it left changed, so a failed conversion leaves the set alone
 * while a failed scan leaves it sized. The messages list comes from the fixture's base and grows
 * over a whole test, so loops that expect messages clear it for each case.
 */
#include "recording_test.h"
#include "sets.h"
#include "text.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Omniums;
using Omniums::test::printable;
using Omniums::test::RecordingTest;
using Omniums::test::setOf;

namespace {

// The excerpt runs from the start of the text through the refused comma, and previous is the
// character just before that comma.
std::u16string commaMessage(const std::u16string& excerpt, char16_t previous) {
    return u"Procedure \"OmniumConstructor\" error: Here \"" + excerpt +
           u"\" Comma can follow digits only! (now it follows the \"" + previous + u"\")";
}

// The two spaces after "comma" are part of the expected message.
std::u16string dotAfterRangeMessage(const std::u16string& excerpt) {
    return u"OmniumConstructor error: Only digit or comma  is allowed here or too much dots, i.e. "
           u"\"" +
           excerpt + u"\"! You have written the \".\"";
}

// Expected when a dot comes straight after a comma; the excerpt ends with that dot.
std::u16string dotAfterCommaMessage(const std::u16string& excerpt) {
    return u"OmniumConstructor error: Only digit is allowed here, i.e. \"" + excerpt +
           u"\"! You have written the \".\"";
}

// With the two-character piece "1,", 127 times gives 254 characters, so whatever is appended
// starts at position 255, counting from 1.
std::u16string repeat(const std::u16string& piece, std::size_t times) {
    std::u16string out;
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Both ends are included, and from above to gives an empty list. The end must stay below the
// largest 32-bit value, or n would wrap to 0 and the loop would not finish.
std::vector<std::uint32_t> upTo(std::uint32_t from, std::uint32_t to) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t n = from; n <= to; ++n)
        out.push_back(n);
    return out;
}

// bytes is given apart from members because a refused text still sizes the set: "12,.5" leaves no
// members but 12 / 8 + 1 = 2 bytes. A text without numbers gives 1 byte.
struct Row {
    std::u16string typed;
    std::u16string after;
    std::vector<std::uint32_t> members;
    std::size_t bytes;
    std::u16string message; // empty: none
};

class Parser : public RecordingTest {};

TEST_F(Parser, CasesFromTypedTextToCleanedTextSetAndMessage) {
    // The size follows the largest number, wherever it stands: 66 needs 66 / 8 + 1 = 9 bytes and
    // 123 needs 16. Message rows quote the text up to the refused character, with inserted dots
    // included, so "1.5.7" is quoted as "1..5.".
    const std::vector<Row> rows = {
        {u"[8,11,17,22,8]", u"8,11,17,22,8", {8, 11, 17, 22}, 3, {}},
        {u"i.e.  [8,11,17,22,8]", u"8,11,17,22,8", {8, 11, 17, 22}, 3, {}},
        {u"[12..8,9,23]", u"12..8,9,23", {8, 9, 10, 11, 12, 23}, 3, {}},
        {u"(0,9, 66)", u"0,9,66", {0, 9, 66}, 9, {}},
        {u"[0..5,14]", u"0..5,14", {0, 1, 2, 3, 4, 5, 14}, 2, {}},
        {u"1,2..4,3", u"1,2..4,3", {1, 2, 3, 4}, 1, {}},
        {u"9..1,", u"9..1,", upTo(1, 9), 2, {}},
        {u"1..", u"1..", {1}, 1, {}},
        {u"5.", u"5.", {5}, 1, {}},
        {u"..5", u"5", {5}, 1, {}},
        {u"007,8", u"007,8", {7, 8}, 2, {}},
        {u"1 2,3", u"12,3", {3, 12}, 2, {}},
        {u"-5", u"5", {5}, 1, {}},
        {u"1-3", u"13", {13}, 2, {}},
        {u"7", u"7", {7}, 1, {}},
        {u"8", u"8", {8}, 2, {}},
        {u"", u"", {}, 1, {}},
        {u"abc", u"", {}, 1, {}},
        {u"[]", u"", {}, 1, {}},
        {u",,,", u"", {}, 1, {}},
        {u"1...3", u"1...3", {}, 1, dotAfterRangeMessage(u"1...")},
        {u"1..3..5", u"1..3..5", {}, 1, dotAfterRangeMessage(u"1..3.")},
        {u"[1,,2]", u"1,,2", {}, 1, commaMessage(u"1,,", u',')},
        {u"1.,2", u"1.,2", {}, 1, commaMessage(u"1.,", u'.')},
        {u"1..,2", u"1..,2", {}, 1, commaMessage(u"1..,", u'.')},
        {u"1,2,3,,", u"1,2,3,,", {}, 1, commaMessage(u"1,2,3,,", u',')},
        {u"12,.5", u"12,.5", {}, 2, dotAfterCommaMessage(u"12,.")},
        // A number after a single dot ends a range: the text gets the missing dot.
        {u"1.5", u"1..5", upTo(1, 5), 1, {}},
        {u"3,1.5", u"3,1..5", upTo(1, 5), 1, {}},
        {u"5.1", u"5..1", upTo(1, 5), 1, {}},
        {u"[10.12, 3 . 4]", u"10..12,3..4", {3, 4, 10, 11, 12}, 2, {}},
        {u"1.5,2.3", u"1..5,2..3", upTo(1, 5), 1, {}},
        {u"1.5.7", u"1..5.7", {}, 1, dotAfterRangeMessage(u"1..5.")},
        {u"1.5,,", u"1..5,,", {}, 1, commaMessage(u"1..5,,", u',')},
        {u"20.3,.1", u"20..3,.1", {}, 3, dotAfterCommaMessage(u"20..3,.")},
        // Only ASCII codes are digits, commas and dots, whatever a character's low byte is.
        {u"1\u01302", u"12", {12}, 2, {}},
        {u"\u0661\u0662,3", u"3", {3}, 1, {}},
        {u"1\u012C2\u012E3", u"123", {123}, 16, {}},
        {u"4\uFF0C5", u"45", {45}, 6, {}},
        {u"7\u0130.\u0131.9", u"7..9", {7, 8, 9}, 2, {}},
        {u"\u0131\u0130\u0661", u"", {}, 1, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(printable(row.typed));
        // Messages from earlier rows would otherwise break the count of one below.
        messages.clear();
        // The parser rewrites its text in place, so each row works on a copy.
        std::u16string text = row.typed;
        TarrSet result;
        OmniumConstructor(text, result);
        EXPECT_EQ(text, row.after);
        // Compares the length as well as the members, so a set with spare zero bytes fails.
        EXPECT_EQ(result, setOf(row.bytes, row.members));
        if (row.message.empty()) {
            EXPECT_TRUE(messages.empty());
        } else {
            // Must stop here on a wrong count, since messages[0] needs an entry to read.
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], row.message);
        }
    }
}

// Spells the messages out in full instead of using the helpers above, so a slip in a helper's
// wording cannot hide here. The list is not cleared between the three calls, so its order is the
// order of the calls.
TEST_F(Parser, MessagesReadExactly) {
    std::u16string text = u"4..6..8";
    TarrSet result;
    OmniumConstructor(text, result);
    text = u"4,,8";
    OmniumConstructor(text, result);
    text = u"4,.8";
    OmniumConstructor(text, result);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], u"OmniumConstructor error: Only digit or comma  is allowed here or too "
                           u"much dots, i.e. \"4..6.\"! You have written the \".\"");
    EXPECT_EQ(messages[1], u"Procedure \"OmniumConstructor\" error: Here \"4,,\" Comma can follow "
                           u"digits only! (now it follows the \",\")");
    EXPECT_EQ(messages[2], u"OmniumConstructor error: Only digit is allowed here, i.e. \"4,.\"! "
                           u"You have written the \".\"");
}

// The ranges start and end on and off byte borders: 0..7 fills one byte, 7..8 crosses a border,
// and 3..20 has a partial byte at either end with a full one between. Reversed and overlapping
// ranges must give the same members as ordered ones.
TEST_F(Parser, RangesSetEveryMemberBetweenTheirEnds) {
    struct Case {
        std::u16string text;
        std::vector<std::uint32_t> members;
    };
    auto join = [](std::vector<std::vector<std::uint32_t>> parts) {
        std::vector<std::uint32_t> out;
        for (auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const std::vector<Case> cases = {
        {u"0..7", upTo(0, 7)},
        {u"8..15,16", upTo(8, 16)},
        {u"3..20", upTo(3, 20)},
        {u"5..6,30", join({upTo(5, 6), {30}})},
        {u"7..8", upTo(7, 8)},
        {u"9..9", {9}},
        {u"0..63", upTo(0, 63)},
        {u"1..62,63", upTo(1, 63)},
        {u"100..3", upTo(3, 100)},
        {u"0..3,2..9,20..18,40", join({upTo(0, 9), upTo(18, 20), {40}})},
        {u"70,1..2,69..65,0", join({upTo(0, 2), upTo(65, 70)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(printable(c.text));
        std::u16string text = c.text;
        TarrSet result;
        OmniumConstructor(text, result);
        // The largest member need not come last, as in "100..3", which needs 100 / 8 + 1 = 13
        // bytes. A case must have at least one member for this to be valid.
        const std::uint32_t largest = *std::max_element(c.members.begin(), c.members.end());
        EXPECT_EQ(result, setOf(largest / 8 + 1, c.members));
    }
    EXPECT_TRUE(messages.empty());
}

// The caller's set: replaced exactly at a normal end; after a message or a failure in the scan
// it has the call's length with its own bytes kept; before the scan it is untouched.
TEST_F(Parser, ResultAfterEachKindOfEnd) {
    struct Case {
        std::u16string text;
        TarrSet before;
        TarrSet after;
        bool message;
        bool rangeError;
    };
    // 254 characters of "1," put the two digits of 12 at positions 255 and 256.
    const std::u16string at256 = repeat(u"1,", 127) + u"12"; // last digit at 256
    // "20" sets bit 4 of byte 2, hence 0x10. "20,,1" asks for 3 bytes, so one byte of 0xAA grows
    // by two zeros, while "1,,2" asks for 1 and cuts the second byte off. In "9..1..2" the range 1
    // to 9 is complete before the refused dot, yet none of its members reach the caller's set.
    const std::vector<Case> cases = {
        {u"3", {0xAA, 0xBB, 0xCC}, {0x08}, false, false},
        {u"20", {0xAA}, {0, 0, 0x10}, false, false},
        {u"1,,2", {0xAA, 0xBB}, {0xAA}, true, false},
        {u"20,,1", {0xAA}, {0xAA, 0, 0}, true, false},
        {u"[1,,2]", {}, {0}, true, false},
        {u"9..1..2", {0x11, 0x22, 0x33}, {0x11, 0x22}, true, false},
        {at256, {0xAA, 0xBB, 0xCC}, {0xAA, 0xBB}, false, true},
        {at256, {0xAA}, {0xAA, 0}, false, true},
        {repeat(u"1,", 127) + u"1,,", {0xAA, 0xBB}, {0xAA}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(printable(c.text));
        messages.clear();
        std::u16string text = c.text;
        TarrSet result = c.before;
        if (c.rangeError)
            EXPECT_THROW(OmniumConstructor(text, result), RangeError);
        else
            OmniumConstructor(text, result);
        EXPECT_EQ(result, c.after);
        // A range error comes without a message, even for the last text, which has a doubled comma
        // beyond position 255.
        EXPECT_EQ(messages.size(), c.message ? 1u : 0u);
    }
}

TEST_F(Parser, PositionsUpTo255PassAndFromThere256Fail) {
    const std::u16string ones = repeat(u"1,", 127);
    {
        std::u16string text = ones + u"1"; // 255 characters
        TarrSet result;
        OmniumConstructor(text, result);
        EXPECT_EQ(result, TarrSet{0x02});
    }
    {
        std::u16string text = ones + u"12";
        TarrSet result;
        EXPECT_THROW(OmniumConstructor(text, result), RangeError);
        EXPECT_EQ(text, ones + u"12");
        // Parentheses make two zero bytes; braces would make a set holding the bytes 2 and 0.
        EXPECT_EQ(result, TarrSet(2, 0)); // sized, nothing added
    }
    // A refused character at 255 is quoted; at 256 the message cannot be made.
    struct Case {
        // at256 is the same mistake pushed one position further by an extra digit, which can also
        // raise the size: 11 needs 2 bytes, 111 needs 14.
        std::u16string at255, message255;
        std::size_t bytes255;
        std::u16string at256;
        std::size_t bytes256;
    };
    const std::u16string ones126 = repeat(u"1,", 126);
    const std::u16string ones125 = repeat(u"1,", 125);
    const std::vector<Case> cases = {
        {ones126 + u"1,,", commaMessage(ones126 + u"1,,", u','), 1, ones126 + u"11,,", 2},
        {ones125 + u"11...", dotAfterRangeMessage(ones125 + u"11..."), 2, ones125 + u"111...", 14},
        {ones126 + u"1,.", dotAfterCommaMessage(ones126 + u"1,."), 1, ones126 + u"11,.", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(printable(c.at255));
        // Guards the table: a text of another length would no longer test the border.
        ASSERT_EQ(c.at255.size(), 255u);
        messages.clear();
        std::u16string text = c.at255;
        TarrSet result;
        OmniumConstructor(text, result);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], c.message255);
        EXPECT_EQ(result, TarrSet(c.bytes255, 0));

        messages.clear();
        text = c.at256;
        // Starts the second call from an empty set like the first, so the size checked below comes
        // from this call alone.
        result.clear();
        EXPECT_THROW(OmniumConstructor(text, result), RangeError);
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(result, TarrSet(c.bytes256, 0));
    }
}

TEST_F(Parser, SingleDotCorrectionCountsTheInsertedDotInPositions) {
    // "1.5" with the 5 at 255 reads as 1..5 with the 5 at 256.
    const std::u16string ones126 = repeat(u"1,", 126);
    // 252 characters and "1.5" make 255 as typed, so only the inserted dot takes the 5 over the
    // border.
    std::u16string text = ones126 + u"1.5";
    TarrSet result = {0xAA};
    EXPECT_THROW(OmniumConstructor(text, result), RangeError);
    // The correction stays in the text although the call failed.
    EXPECT_EQ(text, ones126 + u"1..5");
    EXPECT_EQ(result, TarrSet{0xAA});

    // A number that already ends beyond 255 fails before anything is corrected.
    text = ones126 + u"1.52";
    // Here the 2 of 52 stands at 256 as typed, so the single dot is still there afterwards. The
    // set is already sized for 52: 52 / 8 + 1 = 7 bytes.
    result.clear();
    EXPECT_THROW(OmniumConstructor(text, result), RangeError);
    EXPECT_EQ(text, ones126 + u"1.52");
    EXPECT_EQ(result, TarrSet(7, 0));

    const std::u16string ones125 = repeat(u"1,", 125);
    text = ones125 + u"11.5"; // 5 at 254, then 255
    result.clear();
    OmniumConstructor(text, result);
    EXPECT_EQ(text, ones125 + u"11..5");
    // Member 1 comes from the leading ones, and 5 to 11 from the reversed range 11..5.
    EXPECT_EQ(result, setOf(2, {1, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(Parser, NumbersAbove2147483647FailNamingTheFirstAndLeaveTheSetAlone) {
    struct Case {
        std::u16string typed, cleaned, named;
    };
    // The error names the first number in the text that is too large, not the largest, and keeps
    // its leading zeros. "1,,4294967296" ends in this error and not in the comma message, because
    // conversion comes before the scan; for the same reason "1.5" stays uncorrected in the last
    // case.
    const std::vector<Case> cases = {
        {u"2147483648", u"2147483648", u"2147483648"},
        {u"[1, 99999999999, 2147483648]", u"1,99999999999,2147483648", u"99999999999"},
        {u"0002147483648", u"0002147483648", u"0002147483648"},
        {u"x 5..21474 83648", u"5..2147483648", u"2147483648"},
        {u"1,,4294967296", u"1,,4294967296", u"4294967296"},
        {u"1.5,123456789012345678901234567890", u"1.5,123456789012345678901234567890",
         u"123456789012345678901234567890"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(printable(c.typed));
        std::u16string text = c.typed;
        TarrSet result = {0xAA, 0xBB};
        // A plain try block gives access to the exception's text, which is checked next to its
        // message.
        try {
            OmniumConstructor(text, result);
            ADD_FAILURE() << "no error";
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.text(), c.named);
            EXPECT_EQ(std::string(e.what()),
                      "'" + printable(c.named) + "' is not a valid integer value");
        }
        EXPECT_EQ(text, c.cleaned);
        EXPECT_EQ(result, (TarrSet{0xAA, 0xBB}));
    }
    EXPECT_TRUE(messages.empty());

    // The value decides, not the count of digits: a long run of zeros before the 9 converts
    // normally.
    std::u16string text = u"00000000000000000000000000009,0";
    TarrSet result;
    OmniumConstructor(text, result);
    EXPECT_EQ(result, setOf(2, {0, 9}));
}

TEST_F(Parser, LargestNumberAsksFor268435456Bytes) {
    std::u16string text = u"[2147483647]";
    TarrSet result = {0xAA};
    OmniumConstructor(text, result);
    EXPECT_EQ(text, u"2147483647");
    // 2147483647 is 8 * 268435455 + 7, so it is the top bit of the last of 268435456 bytes. The
    // length must hold before back() is read.
    ASSERT_EQ(result.size(), 268435456u);
    EXPECT_EQ(result.back(), 0x80);
    // Also shows that the caller's earlier 0xAA is gone. Scanning in place avoids building a
    // second set of 256 MiB to compare with.
    EXPECT_TRUE(
        std::all_of(result.begin(), result.end() - 1, [](std::uint8_t b) { return b == 0; }));
}

TEST_F(Parser, CleanedTextsLongerThan65535CharactersFailBeforeTheSetIsSized) {
    const TarrSet junk = {0xAA, 0xBB};
    {
        // 98304 characters are typed, but the limit applies to the 65536 left once the spaces are
        // gone.
        std::u16string text = repeat(u"1, ", 32768); // cleaned: 65536 characters
        TarrSet result = junk;
        EXPECT_THROW(OmniumConstructor(text, result), RangeError);
        EXPECT_EQ(text, repeat(u"1,", 32768));
        EXPECT_EQ(result, junk);
    }
    {
        // The length is refused before any number is converted.
        std::u16string text = repeat(u"1,", 32767) + u"2147483648";
        // 65534 characters and 10 digits break both limits; RangeError instead of ConversionError
        // shows which is checked first.
        TarrSet result = junk;
        EXPECT_THROW(OmniumConstructor(text, result), RangeError);
        EXPECT_EQ(result, junk);
    }
    {
        // 65535 characters pass; the number at 257 then fails, with the set sized.
        std::u16string text = repeat(u"1,", 32767) + u"1";
        TarrSet result = junk;
        EXPECT_THROW(OmniumConstructor(text, result), RangeError);
        // The largest number is 1, so the set is cut to one byte, and that byte keeps the caller's
        // value.
        EXPECT_EQ(result, TarrSet{0xAA});
    }
    {
        // The single-dot correction lengthens 65535 characters to 65536: refused as the
        // corrected text would be.
        std::u16string text = u"1.5," + repeat(u"1,", 32765) + u"1";
        // Confirms that the typed text is within the limit, 4 + 65530 + 1, so the inserted dot
        // alone causes the failure.
        ASSERT_EQ(text.size(), 65535u);
        TarrSet result = junk;
        EXPECT_THROW(OmniumConstructor(text, result), RangeError);
        EXPECT_EQ(text, u"1..5," + repeat(u"1,", 32765) + u"1");
        EXPECT_EQ(result, junk);
    }
    EXPECT_TRUE(messages.empty());
}

} // namespace
