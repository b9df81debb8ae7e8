// The parser against its slow reference model on generated texts.
#include "generated.h"
#include "outcome.h"
#include "routines.h"
#include "text.h"

#include <gtest/gtest.h>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace Omniums;
using Omniums::test::Parsed;
using Omniums::test::printable;

namespace {

// The result argument is what the set holds before the call. Tests hand the same junk to this and
// to model, so bytes left over from before the call take part in the comparison.
Parsed library(const std::u16string& text, const TarrSet& result) {
    return test::parse(test::library, text, result);
}

Parsed model(const std::u16string& text, const TarrSet& result) {
    return test::parse(test::referenceModel, text, result);
}

std::string describe(const Parsed& o) {
    std::ostringstream s;
    s << "text \"" << printable(o.text, test::noLimit) << "\" bytes";
    // A std::uint8_t streams as a character, so the conversion to int is what makes the bytes
    // print as numbers.
    for (std::uint8_t b : o.result)
        s << ' ' << int{b};
    s << "\n  " << o.outcome;
    return s.str();
}

/// The length of the text that cleaning alone would leave.
std::size_t cleanedLength(const std::u16string& text) {
    // Counting starts at the first ASCII digit, so commas and dots before it are dropped while
    // trailing ones stay: "[,1. 5,a]" gives 4, for "1.5,".
    std::size_t length = 0;
    bool started = false;
    for (char16_t c : text) {
        started = started || (c >= u'0' && c <= u'9');
        length += started && ((c >= u'0' && c <= u'9') || c == u',' || c == u'.');
    }
    return length;
}

// Builds random texts of numbers, separators and noise. Everything draws from one generator, so an
// added, removed or reordered draw changes all later texts of a seed. The distribution's algorithm
// is left to the standard library, so a seed may give other texts on another platform.
class TextMaker {
public:
    explicit TextMaker(std::uint32_t seed) : rng_(seed) {}

    std::u16string text() {
        std::u16string out;
        if (chance(15))
            out += noise();
        const bool longText = chance(20);
        // Long texts have 70 to 129 items, short ones 1 to 8.
        const int items = longText ? below(60) + 70 : below(8) + 1;
        const bool tidy = longText && chance(50);
        bool afterRange = false;
        for (int i = 0; i < items; ++i) {
            out += number(longText);
            if (chance(10))
                out += noise();
            // Items always have a separator between them; the last one gets a dangling separator
            // in 30 percent of texts.
            if (i + 1 < items || chance(30)) {
                const std::u16string mark = separator(tidy, afterRange);
                // Untidy marks such as ",," set this as well, but separator reads it only for tidy
                // lists, whose marks are just a comma, one dot or two dots.
                afterRange = mark != u",";
                out += mark;
            }
            if (chance(8))
                out += noise();
        }
        return out;
    }

    TarrSet junk() {
        TarrSet s(static_cast<std::size_t>(below(6)));
        for (auto& b : s)
            b = static_cast<std::uint8_t>(below(256));
        return s;
    }

private:
    // The distribution includes both ends, hence bound - 1; bound must be at least 1.
    int below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(rng_); }
    bool chance(int percent) { return below(100) < percent; }

    // Long texts keep their numbers small: the reference pays for each range with the whole set.
    std::u16string number(bool longText) {
        std::u16string out;
        if (chance(5))
            out.append(static_cast<std::size_t>(below(4) + 1), u'0');
        // The smaller bound keeps long texts out of the last branch, while kinds 985 to 989 still
        // give them numbers from 2147483648 up, just past a signed 32-bit integer. That is 5 in
        // 990 per number, so about 40 percent of texts with 100 items contain one.
        const int kind = longText ? below(990) : below(1000);
        if (kind < 700)
            out += test::decimal(static_cast<std::uint64_t>(below(40)));
        else if (kind < 960)
            out += test::decimal(static_cast<std::uint64_t>(below(longText ? 300 : 3000)));
        else if (kind < 985)
            out += test::decimal(static_cast<std::uint64_t>(below(longText ? 3000 : 200000)));
        else if (kind < 995)
            out += test::decimal(2147483648ull + static_cast<std::uint64_t>(below(1000)));
        else
            out += u"99999999999";
        return out;
    }

    // A tidy list makes no mistake but mistyped range marks, so that it runs past position 255.
    std::u16string separator(bool tidy, bool afterRange) {
        if (tidy) {
            // A comma must follow a range mark, or chains such as 1..2..3 would arise.
            if (afterRange || chance(60))
                return u",";
            return chance(60) ? u".." : u".";
        }
        static const std::vector<std::pair<int, std::u16string>> table = {
            {50, u","}, {18, u".."}, {10, u"."}, {3, u"..."}, {3, u",,"},  {2, u".,"},
            {2, u",."}, {2, u"..,"}, {2, u", "}, {2, u". ."}, {2, u" 1,"}, {1, u"...."},
        };
        // The bound is the sum of the weights and must change with the table; if it were smaller,
        // the last entries would become rarer or vanish. A pick of 70 passes "," (20 left) and
        // ".." (2 left) and stops at ".".
        int pick = below(97);
        for (const auto& [weight, text] : table) {
            if (pick < weight)
                return text;
            pick -= weight;
        }
        return u",";
    }

    // Some pieces are near misses: the low bytes of U+0131, U+0130, U+012C and U+012E are those of
    // '1', '0', ',' and '.', so code that narrowed characters to a byte would take them for valid
    // input. "i.e." brings in dots of its own.
    std::u16string noise() {
        static const std::vector<std::u16string> pieces = {
            u" ",      u"  ",     u"[",      u"]",      u"(",      u")",      u"-",
            u"a",      u"x",      u"e",      u"i.e.",   u"\u0131", u"\u0661", u"\u0130",
            u"\u012C", u"\u012E", u"\uFF0C", u"\u00B7", u"\t",     u"$",      u";",
        };
        return pieces[static_cast<std::size_t>(below(static_cast<int>(pieces.size())))];
    }

    std::mt19937 rng_;
};

TEST(ParserDifferential, LibraryMatchesTheReferenceModel) {
    TextMaker maker(20240611u);
    int plain = 0, messages = 0, rangeErrors = 0, conversionErrors = 0, corrected = 0,
        correctedAndFine = 0, beyond255 = 0;
    const int inputs = test::generatedInputs(10000);
    for (int i = 0; i < inputs; ++i) {
        const std::u16string text = maker.text();
        const TarrSet junk = maker.junk();
        const Parsed fast = library(text, junk);
        const Parsed slow = model(text, junk);
        ASSERT_EQ(fast, slow) << "typed: " << printable(text) << "\nlibrary:   " << describe(fast)
                              << "\nreference: " << describe(slow);
        const test::Outcome& outcome = fast.outcome;
        const bool fine = outcome.messages.empty() && outcome.error.empty();
        plain += fine;
        messages += !outcome.messages.empty();
        rangeErrors += outcome.error.starts_with("RangeError");
        conversionErrors += outcome.error.starts_with("ConversionError");
        // A corrected single dot makes the text longer than cleaning does: "1.5" cleans to 3
        // characters and becomes "1..5" with 4.
        const bool wasCorrected = fast.text.size() > cleanedLength(text);
        corrected += wasCorrected;
        correctedAndFine += wasCorrected && fine;
        beyond255 += fast.text.size() > 255;
    }
    // The generated texts reach every kind of end.
    EXPECT_GT(plain, inputs / 10);
    // These floors depend on the weights in TextMaker, so changing those can fail the test while
    // the parser still agrees with the model.
    EXPECT_GT(messages, inputs / 10);
    EXPECT_GT(rangeErrors, inputs / 50);
    EXPECT_GT(conversionErrors, inputs / 50);
    EXPECT_GT(corrected, inputs / 10);
    // Multiplying first matters, as 3 / 100 alone is 0 in integers.
    EXPECT_GT(correctedAndFine, inputs * 3 / 100);
    EXPECT_GT(beyond255, inputs / 20);
    std::cout << "plain " << plain << ", messages " << messages << ", range errors " << rangeErrors
              << ", conversion errors " << conversionErrors << ", corrected " << corrected << " ("
              << correctedAndFine << " without fault), beyond 255 " << beyond255 << '\n';
}

// Texts at the 65535-character limit, before and after a single-dot correction.
TEST(ParserDifferential, LongestTextsMatchTheReferenceModel) {
    // Pieces and how often each comes.
    auto text = [](std::initializer_list<std::pair<std::u16string_view, std::size_t>> pieces) {
        std::u16string out;
        for (const auto& [piece, times] : pieces)
            for (std::size_t i = 0; i < times; ++i)
                out += piece;
        return out;
    };
    // Typed lengths are, in order, 65535, 65536, 65538 (65536 without brackets), 65535, 65533,
    // 65535, 65544 and 65542. Doubling the dot takes the fourth to 65536, past the limit, and the
    // fifth only to 65534; the sixth has two such dots.
    const std::vector<std::u16string> texts = {
        text({{u"1,", 32767}, {u"1", 1}}),
        text({{u"1,", 32767}, {u"12", 1}}),
        text({{u"[", 1}, {u"1,", 32768}, {u"]", 1}}),
        text({{u"1.5,", 1}, {u"1,", 32765}, {u"1", 1}}),
        text({{u"1.5,", 1}, {u"1,", 32764}, {u"1", 1}}),
        text({{u"3,1.5,2.8,", 1}, {u"1,", 32762}, {u"1", 1}}),
        text({{u"1,", 32767}, {u"2147483648", 1}}),
        text({{u"1,", 32766}, {u"2147483648", 1}}),
    };
    for (const std::u16string& typed : texts) {
        for (const TarrSet& junk : {TarrSet{}, TarrSet{0xAA, 0xBB}}) {
            const Parsed fast = library(typed, junk);
            const Parsed slow = model(typed, junk);
            // The descriptions are cut because each would otherwise print a text of some 65000
            // characters.
            EXPECT_EQ(fast, slow) << "typed " << typed.size()
                                  << " characters\nlibrary:   " << describe(fast).substr(0, 300)
                                  << "\nreference: " << describe(slow).substr(0, 300);
        }
    }
}

// The text a call leaves behind is the corrected text: parsing it gives the same again.
TEST(ParserDifferential, ParsingTheCorrectedTextGivesTheSame) {
    TextMaker maker(77u);
    const int inputs = test::generatedInputs(4000);
    for (int i = 0; i < inputs; ++i) {
        const std::u16string text = maker.text();
        const TarrSet junk = maker.junk();
        const Parsed first = library(text, junk);
        // The second call starts from the same junk, not from first.result, so the text is the
        // only input that differs. Texts that end in an error are parsed again too.
        const Parsed again = library(first.text, junk);
        ASSERT_EQ(first, again) << "typed: " << printable(text) << "\nfirst: " << describe(first)
                                << "\nagain: " << describe(again);
    }
}

} // namespace
