// The library against the step-by-step reference model on generated inputs: results, lengths,
// bytes, texts, the messages in order and the error thrown.
#include "detail.h"
#include "generated.h"
#include "outcome.h"
#include "paths.h"
#include "routines.h"
#include "text.h"

#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <utility>

using namespace Omniums;
using Omniums::test::observe;
using Omniums::test::Outcome;

namespace {

enum class Pattern { Random, Dense, Sparse, Runs, Zero, Full };
constexpr Pattern patterns[] = {Pattern::Random, Pattern::Dense, Pattern::Sparse,
                                Pattern::Runs,   Pattern::Zero,  Pattern::Full};

class Generator {
public:
    explicit Generator(std::uint64_t seed) : rng_(seed) {}

    std::size_t below(std::size_t bound) {
        return std::uniform_int_distribution<std::size_t>(0, bound - 1)(rng_);
    }

    /// 0 to 64 bytes, the word-size edges more often than the rest.
    std::size_t length() {
        static constexpr std::size_t edges[] = {0, 1, 7, 8, 9, 63, 64, 65};
        return below(2) == 0 ? edges[below(std::size(edges))] : below(65);
    }

    TarrSet set(std::size_t length) { return set(length, patterns[below(std::size(patterns))]); }

    TarrSet set(std::size_t length, Pattern pattern) {
        TarrSet s(length, 0);
        const std::size_t bits = length * 8;
        switch (pattern) {
        case Pattern::Random:
            for (auto& b : s)
                b = static_cast<std::uint8_t>(below(256));
            break;
        case Pattern::Dense:
        case Pattern::Sparse: {
            const std::size_t percent = pattern == Pattern::Dense ? 90 : 4;
            for (std::size_t n = 0; n < bits; ++n)
                if (below(100) < percent)
                    s[n / 8] = static_cast<std::uint8_t>(s[n / 8] | (1u << (n % 8)));
            break;
        }
        case Pattern::Runs: {
            bool member = below(2) == 0;
            for (std::size_t n = 0; n < bits;) {
                const std::size_t run = 1 + below(below(4) == 0 ? 80 : 6);
                for (std::size_t end = std::min(bits, n + run); n < end; ++n)
                    if (member)
                        s[n / 8] = static_cast<std::uint8_t>(s[n / 8] | (1u << (n % 8)));
                member = !member;
            }
            break;
        }
        case Pattern::Zero:
            break;
        case Pattern::Full:
            std::fill(s.begin(), s.end(), 0xFF);
            break;
        }
        return s;
    }

    /// A result set as a caller might leave it: any length up to 70, any bytes.
    TarrSet junk() {
        TarrSet s(below(5) == 0 ? 0 : below(71));
        for (auto& b : s)
            b = static_cast<std::uint8_t>(below(256));
        return s;
    }

    /// A second operand: often related to the first, so that equal sets and shared members
    /// come up.
    TarrSet partner(const TarrSet& a) {
        switch (below(4)) {
        case 0: { // the same members in another length
            TarrSet b = a;
            b.resize(a.size() + below(10), 0);
            if (below(2) == 0) {
                while (!b.empty() && b.back() == 0)
                    b.pop_back();
            }
            return b;
        }
        case 1: { // one member more or less
            TarrSet b = a;
            if (!b.empty()) {
                const std::size_t n = below(b.size() * 8);
                b[n / 8] = static_cast<std::uint8_t>(b[n / 8] ^ (1u << (n % 8)));
            }
            return b;
        }
        default:
            return set(length());
        }
    }

    /// Two operands, often related, a result set as a caller might leave it, and the three
    /// written out for a failure's message.
    struct Operands {
        TarrSet a, b, r;
        std::string shown;
    };
    Operands operands() {
        Operands o;
        o.a = set(length());
        o.b = partner(o.a);
        o.r = junk();
        o.shown = "A " + test::bytes(o.a) + "\nB " + test::bytes(o.b) + "\nR " + test::bytes(o.r);
        return o;
    }

private:
    std::mt19937_64 rng_;
};

/// The library on each instruction path against the reference model.
class Differential : public test::OnEveryPath<> {};

TEST_P(Differential, AlgebraMatchesTheReference) {
    Generator gen(20240611);
    const int inputs = test::generatedInputs(4000);
    for (int i = 0; i < inputs; ++i) {
        const auto operands = gen.operands();
        const TarrSet &a = operands.a, &b = operands.b, &r0 = operands.r;
        const std::string& input = operands.shown;
        for (const auto& routine : test::resultRoutines) {
            TarrSet libA = a, libB = b, libR = r0;
            TarrSet refA = a, refB = b, refR = r0;
            const Outcome lib =
                observe([&] { (test::library.*routine.routine)(libA, libB, libR); });
            const Outcome ref =
                observe([&] { (test::referenceModel.*routine.routine)(refA, refB, refR); });
            EXPECT_EQ(lib, ref) << routine.name << "\n" << input;
            EXPECT_EQ(test::bytes(libR), test::bytes(refR)) << routine.name << "\n" << input;
            EXPECT_EQ(libA, a) << routine.name;
            EXPECT_EQ(libB, b) << routine.name;
        }
        bool libEqual = false;
        bool refEqual = false;
        const Outcome lib = observe([&] { libEqual = OmniumsEqual(a, b); });
        const Outcome ref = observe([&] { refEqual = reference::OmniumsEqual(a, b); });
        EXPECT_EQ(lib, ref) << "OmniumsEqual\n" << input;
        EXPECT_EQ(libEqual, refEqual) << "OmniumsEqual\n" << input;
        if (::testing::Test::HasFailure())
            return;
    }
}

TEST_P(Differential, AlgebraWithAResultThatIsAnOperandMatchesTheReference) {
    // R passed as A, as B, or as both; A and B one set with R apart.
    enum Sharing { RIsA, RIsB, RIsBoth, AIsB };
    Generator gen(77);
    const int inputs = test::generatedInputs(1500);
    for (int i = 0; i < inputs; ++i) {
        const auto operands = gen.operands(); // shown as A, B and R
        const TarrSet &x = operands.a, &y = operands.b, &r0 = operands.r;
        const std::string& input = operands.shown;
        for (const auto& routine : test::resultRoutines) {
            for (const Sharing sharing : {RIsA, RIsB, RIsBoth, AIsB}) {
                const auto run = [&](test::ResultRoutine f, TarrSet& sx, TarrSet& sy, TarrSet& sr) {
                    return observe([&] {
                        switch (sharing) {
                        case RIsA:
                            return f(sx, sy, sx);
                        case RIsB:
                            return f(sy, sx, sx);
                        case RIsBoth:
                            return f(sx, sx, sx);
                        case AIsB:
                            return f(sx, sx, sr);
                        }
                    });
                };
                TarrSet libX = x, libY = y, libR = r0;
                TarrSet refX = x, refY = y, refR = r0;
                const Outcome lib = run(test::library.*routine.routine, libX, libY, libR);
                const Outcome ref = run(test::referenceModel.*routine.routine, refX, refY, refR);
                const std::string where =
                    std::string(routine.name) + ", sharing " + std::to_string(sharing) + "\n";
                EXPECT_EQ(lib, ref) << where << input;
                EXPECT_EQ(test::bytes(libX), test::bytes(refX)) << where << input;
                EXPECT_EQ(test::bytes(libY), test::bytes(refY)) << where << input;
                EXPECT_EQ(test::bytes(libR), test::bytes(refR)) << where << input;
            }
        }
        if (::testing::Test::HasFailure())
            return;
    }
}

TEST_P(Differential, MemberOperationsMatchTheReference) {
    Generator gen(5);
    const int inputs = test::generatedInputs(3000);
    for (int i = 0; i < inputs; ++i) {
        const TarrSet s = gen.set(gen.length());
        const TarrSet other = gen.junk();
        const std::string input = "S " + test::bytes(s) + "\nother " + test::bytes(other);
        // Numbers near and beyond the capacity, and the extremes.
        const std::uint32_t n = gen.below(8) == 0
                                    ? 4294967295u
                                    : static_cast<std::uint32_t>(gen.below(s.size() * 8 + 20));

        bool libIn = false, refIn = false;
        EXPECT_EQ(observe([&] { libIn = inOmnium(n, s); }),
                  observe([&] { refIn = reference::inOmnium(n, s); }))
            << n << "\n"
            << input;
        EXPECT_EQ(libIn, refIn) << n << "\n" << input;

        TarrSet lib = s, ref = s;
        EXPECT_EQ(observe([&] { IncludeToOmnium(lib, n); }),
                  observe([&] { reference::IncludeToOmnium(ref, n); }))
            << n << "\n"
            << input;
        EXPECT_EQ(lib, ref) << "include " << n << "\n" << input;
        excludeFromOmnium(n, lib);
        reference::excludeFromOmnium(n, ref);
        EXPECT_EQ(lib, ref) << "exclude " << n << "\n" << input;

        std::uint32_t libCard = 0, refCard = 0;
        EXPECT_EQ(observe([&] { libCard = cardOmnium(s); }),
                  observe([&] { refCard = reference::cardOmnium(s); }))
            << input;
        EXPECT_EQ(libCard, refCard) << input;

        lib = other;
        ref = other;
        EXPECT_EQ(observe([&] { copyOmnium(lib, s); }),
                  observe([&] { reference::copyOmnium(ref, s); }))
            << input;
        EXPECT_EQ(lib, ref) << "copy\n" << input;
        EXPECT_EQ(observe([&] { emptyOmnium(lib); }), observe([&] { reference::emptyOmnium(ref); }))
            << input;
        EXPECT_EQ(lib, ref) << "empty\n" << input;
        if (::testing::Test::HasFailure())
            return;
    }
}

/// The reference's texts of s over before, and how each call ended.
struct ReferenceTexts {
    Outcome membersOutcome;
    std::u16string members;
    Outcome constructorOutcome;
    std::u16string constructor;
};

/// ReferenceTexts, worked out once for each large set: the model is slow there, and each path
/// asks for the same sets.
const ReferenceTexts& referenceTexts(const TarrSet& s, const std::u16string& before) {
    static std::map<std::pair<TarrSet, std::u16string>, ReferenceTexts> known;
    static ReferenceTexts latest;
    const bool large = s.size() >= 4096;
    if (large) {
        if (const auto found = known.find({s, before}); found != known.end())
            return found->second;
    }
    ReferenceTexts texts{{}, before, {}, before};
    texts.membersOutcome = observe([&] { reference::OmniumMembersText(s, texts.members); });
    texts.constructorOutcome =
        observe([&] { reference::OmniumToConstructor(s, texts.constructor); });
    if (large)
        return known.emplace(std::make_pair(s, before), std::move(texts)).first->second;
    return latest = std::move(texts);
}

/// Both texts of s, from the library and the reference, over texts that held something.
void expectSameTexts(const TarrSet& s, const std::u16string& before, const std::string& input) {
    const ReferenceTexts& ref = referenceTexts(s, before);
    std::u16string lib = before;
    EXPECT_EQ(observe([&] { OmniumMembersText(s, lib); }), ref.membersOutcome) << input;
    EXPECT_EQ(lib, ref.members) << "member list\n" << input;
    if (!s.empty()) {
        EXPECT_EQ(detail::membersTextLength(s.data(), s.size()), ref.members.size()) << input;
    }

    lib = before;
    EXPECT_EQ(observe([&] { OmniumToConstructor(s, lib); }), ref.constructorOutcome) << input;
    EXPECT_EQ(lib, ref.constructor) << "constructor\n" << input;
    EXPECT_EQ(detail::constructorTextLength(s.data(), s.size()), ref.constructor.size()) << input;
}

/// expectSameTexts for a set of each pattern at each length, drawn from gen in that order; stops
/// at the first failure.
void expectSameTextsOfPatterns(Generator& gen, const std::vector<std::size_t>& lengths,
                               const std::vector<Pattern>& kinds) {
    for (const std::size_t length : lengths) {
        for (const Pattern pattern : kinds) {
            expectSameTexts(gen.set(length, pattern), u"old",
                            "length " + std::to_string(length) + ", pattern " +
                                std::to_string(static_cast<int>(pattern)));
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

TEST_P(Differential, TextsMatchTheReference) {
    Generator gen(31337);
    const int inputs = test::generatedInputs(4000);
    for (int i = 0; i < inputs; ++i) {
        const TarrSet s = gen.set(gen.length());
        const std::u16string before(gen.below(30), u'x');
        expectSameTexts(s, before, "S " + test::bytes(s));
        if (::testing::Test::HasFailure())
            return;
    }
}

TEST_P(Differential, TextsOfLargerSetsMatchTheReference) {
    // Capacities 8, 8,000, 524,288 and 8,388,608 (1 MB), every pattern.
    Generator gen(4242);
    expectSameTextsOfPatterns(
        gen, {std::size_t{1}, std::size_t{1000}, std::size_t{65536}, std::size_t{1} << 20},
        {std::begin(patterns), std::end(patterns)});
}

} // namespace

namespace {

TEST_P(Differential, TextsAtWordEdgesMatchTheReference) {
    // Single members and pairs at every place of the sizes around a word, then every length
    // up to 300 bytes (past the eight-word steps of the counts) and around the band of
    // five-digit numbers, sparse sets among them with more runs than a walk sizes alone.
    for (const std::size_t length : {0u, 1u, 7u, 8u, 9u, 63u, 64u, 65u}) {
        for (std::size_t n = 0; n < length * 8; ++n) {
            TarrSet s(length, 0);
            s[n / 8] = static_cast<std::uint8_t>(1u << (n % 8));
            expectSameTexts(s, u"old",
                            "length " + std::to_string(length) + ", member " + std::to_string(n));
            if (n + 1 < length * 8) {
                s[(n + 1) / 8] = static_cast<std::uint8_t>(s[(n + 1) / 8] | (1u << ((n + 1) % 8)));
                expectSameTexts(s, u"old",
                                "length " + std::to_string(length) + ", members " +
                                    std::to_string(n) + ".." + std::to_string(n + 1));
            }
            if (::testing::Test::HasFailure())
                return;
        }
    }
    Generator gen(2718);
    std::vector<std::size_t> lengths;
    for (std::size_t length = 0; length <= 300; ++length)
        lengths.push_back(length);
    for (const std::size_t length : {1249u, 1250u, 1251u, 1300u})
        lengths.push_back(length);
    expectSameTextsOfPatterns(gen, lengths, {Pattern::Sparse, Pattern::Random, Pattern::Runs});
}

} // namespace

namespace {

/// A sparse set of 32 KiB, whose members the sizing pass keeps and whose runs it finds among
/// them, sixteen steps between members at a time: a pair of neighbours at each place of the first
/// steps and of the last, and then two pairs in one step.
TEST_P(Differential, ConstructorTextOfKeptMembersWithNeighboursAnywhere) {
    constexpr std::uint32_t members = 873; // 300 apart
    const auto sparse = [] {
        TarrSet s(32768, 0);
        for (std::uint32_t k = 0; k < members; ++k)
            s[(300 * k + 1) / 8] =
                static_cast<std::uint8_t>(s[(300 * k + 1) / 8] | (1u << ((300 * k + 1) % 8)));
        return s;
    };
    const auto addNeighbour = [](TarrSet& s, std::uint32_t k) {
        const std::uint32_t n = 300 * k + 2;
        s[n / 8] = static_cast<std::uint8_t>(s[n / 8] | (1u << (n % 8)));
    };
    std::vector<std::uint32_t> places;
    for (std::uint32_t k = 0; k <= 40; ++k)
        places.push_back(k);
    for (std::uint32_t k = members - 24; k < members; ++k)
        places.push_back(k);
    for (const std::uint32_t k : places) {
        TarrSet s = sparse();
        addNeighbour(s, k);
        expectSameTexts(s, u"old", "a pair at member " + std::to_string(k));
    }
    TarrSet twice = sparse();
    addNeighbour(twice, 17);
    addNeighbour(twice, 30);
    expectSameTexts(twice, u"old", "pairs at members 17 and 30");
}

/// Sets whose texts are written from a map of the set's 64-byte lines: lone members on every
/// third line (more runs than the sizing pass keeps, a text short beside the set), the lines
/// between empty, and runs placed across the edges of lines, of the map's words (4 KiB), into
/// the bytes after the last whole line and up to the last number.
TEST_P(Differential, TextsOverTheMapOfLinesMatchTheReference) {
    const auto include = [](TarrSet& s, std::size_t first, std::size_t last) {
        for (std::size_t n = first; n <= last && n < s.size() * 8; ++n)
            s[n / 8] = static_cast<std::uint8_t>(s[n / 8] | (1u << (n % 8)));
    };
    for (const std::size_t length :
         {std::size_t{4096}, std::size_t{4101}, std::size_t{4173}, std::size_t{8319},
          std::size_t{65536}, std::size_t{131072}, std::size_t{131073}, std::size_t{200000}}) {
        const std::size_t bits = length * 8;
        const std::size_t wholeLineBits = length / 64 * 512;
        for (const std::size_t everyLine : {std::size_t{3}, std::size_t{16}}) {
            TarrSet s(length, 0);
            for (std::size_t line = 1; line < length / 64; line += everyLine)
                for (std::size_t n = line * 512 + 5; n < line * 512 + 512; n += 40)
                    include(s, n, n);
            include(s, 512 * 7 - 3, 512 * 7 + 2);             // across a line's edge
            include(s, 512 * 10 - 5, 512 * 10 - 1);           // to a line's last number
            include(s, 512 * 13, 512 * 13 + 4);               // from a line's first number
            include(s, 512 * 19 + 100, 512 * 24 + 7);         // over whole lines
            include(s, 32768 - 2, 32768 + 3);                 // across a word of the map
            include(s, 32768 * 2 - 1, 32768 * 2 - 1);         // a map word's last number
            include(s, wholeLineBits - 3, wholeLineBits + 4); // into the bytes after the lines
            include(s, bits - 1, bits - 1);
            const std::string name = "length " + std::to_string(length) + ", every " +
                                     std::to_string(everyLine) + " lines";
            expectSameTexts(s, u"old", name);
            // The same members without those on the last line and after it.
            TarrSet cut = s;
            std::fill(cut.begin() + static_cast<std::ptrdiff_t>(length / 64 * 64 - 64), cut.end(),
                      0);
            expectSameTexts(cut, u"old", name + ", none from the last whole line on");
            if (::testing::Test::HasFailure())
                return;
        }
        // Members on the last lines only: every other number of the last 3,000.
        TarrSet atEnd(length, 0);
        for (std::size_t n = bits - 3000; n < bits; n += 2)
            include(atEnd, n, n);
        include(atEnd, bits - 3001, bits - 2990);
        expectSameTexts(atEnd, u"old", "length " + std::to_string(length) + ", members at the end");
        if (::testing::Test::HasFailure())
            return;
    }
}

} // namespace

namespace {

OMNIUMS_ON_EVERY_PATH(Differential);

} // namespace
