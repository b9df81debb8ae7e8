#include "outcome.h"
#include "text.h"

#include <gtest/gtest.h>
#include <optional>

using namespace Omniums;

namespace {

struct ConversionCase {
    std::u16string text;
    std::optional<std::int32_t> value;
};

// Blanks and control characters escaped, so that test names stay one readable word.
void PrintTo(const ConversionCase& c, std::ostream* os) {
    static const char hex[] = "0123456789abcdef";
    for (char16_t ch : c.text) {
        if (ch > u' ' && ch < 0x7F) {
            *os << static_cast<char>(ch);
        } else {
            *os << "\\u" << hex[(ch >> 12) & 15] << hex[(ch >> 8) & 15] << hex[(ch >> 4) & 15]
                << hex[ch & 15];
        }
    }
    if (c.text.empty())
        *os << "(empty)";
}

class NumberConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(NumberConversion, MatchesTheNumberFieldRules) {
    const auto& c = GetParam();
    EXPECT_EQ(tryStrToInt(c.text), c.value) << test::printable(c.text);
    if (c.value) {
        EXPECT_EQ(strToInt(c.text), *c.value);
    } else {
        try {
            strToInt(c.text);
            ADD_FAILURE() << "no error for " << test::printable(c.text);
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.text(), c.text);
            EXPECT_EQ(e.message(), u"'" + c.text + u"' is not a valid integer value");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NumberConversion,
    ::testing::Values(
        ConversionCase{u"0", 0}, ConversionCase{u"12", 12}, ConversionCase{u"  12  ", 12},
        ConversionCase{u"\t7\t", 7}, ConversionCase{u"+5", 5}, ConversionCase{u"-5", -5},
        ConversionCase{u"007", 7}, ConversionCase{u"2147483647", 2147483647},
        ConversionCase{u"-2147483648", INT32_MIN}, ConversionCase{u"$10", 16},
        ConversionCase{u"x1f", 31}, ConversionCase{u"X1F", 31}, ConversionCase{u"0x10", 16},
        ConversionCase{u"0XfF", 255}, ConversionCase{u"-$10", -16},
        ConversionCase{u"$7FFFFFFF", 2147483647}, ConversionCase{u"-$80000000", INT32_MIN},
        ConversionCase{u"", std::nullopt}, ConversionCase{u"   ", std::nullopt},
        ConversionCase{u"+", std::nullopt}, ConversionCase{u"-", std::nullopt},
        ConversionCase{u"$", std::nullopt}, ConversionCase{u"0x", std::nullopt},
        ConversionCase{u"12a", std::nullopt}, ConversionCase{u"1 2", std::nullopt},
        ConversionCase{u"a", std::nullopt}, ConversionCase{u"--1", std::nullopt},
        ConversionCase{u"2147483648", std::nullopt}, ConversionCase{u"-2147483649", std::nullopt},
        ConversionCase{u"$80000000", std::nullopt},
        ConversionCase{u"99999999999999999999", std::nullopt},
        ConversionCase{u"\u0661", std::nullopt}, // an Arabic-Indic digit is no digit here
        ConversionCase{u"1.0", std::nullopt}));

TEST(Errors, CarryTheTextsTheApplicationShows) {
    EXPECT_STREQ(RangeError().what(), "Range check error");
    EXPECT_STREQ(OverflowError().what(), "Integer overflow");
    EXPECT_STREQ(ConversionError(u"12a").what(), "'12a' is not a valid integer value");
    EXPECT_STREQ(ConversionError(u"").what(), "'' is not a valid integer value");
    EXPECT_STREQ(ConversionError(u"\u00e9").what(), "'\xc3\xa9' is not a valid integer value");
    // The standard bases let callers catch them by kind.
    EXPECT_THROW(throw RangeError(), std::range_error);
    EXPECT_THROW(throw OverflowError(), std::overflow_error);
    EXPECT_THROW(throw ConversionError(u"x"), std::invalid_argument);
}

TEST(Messages, GoThroughTheInstalledHandlerAndItCanBeRestored) {
    std::vector<std::u16string> first;
    std::vector<std::u16string> second;
    const MessageHandler original =
        setMessageHandler([&](const std::u16string& m) { first.push_back(m); });
    showMessage(u"one");
    const MessageHandler replaced =
        setMessageHandler([&](const std::u16string& m) { second.push_back(m); });
    showMessage(u"two");
    replaced(u"three"); // the handler handed back is the one that was installed
    setMessageHandler(original);
    EXPECT_EQ(first, (std::vector<std::u16string>{u"one", u"three"}));
    EXPECT_EQ(second, (std::vector<std::u16string>{u"two"}));
}

TEST(Messages, DefaultHandlerWritesToStandardError) {
    const MessageHandler previous = setMessageHandler(nullptr);
    ::testing::internal::CaptureStderr();
    showMessage(u"hello \u00e9");
    const std::string written = ::testing::internal::GetCapturedStderr();
    setMessageHandler(previous);
    EXPECT_EQ(written, "hello \xc3\xa9\n");
}

} // namespace
