// Each instruction path's kernels against byte-by-byte answers, at the lengths and offsets where
// loops of words, vectors and blocks of vectors break; and how a path is chosen.
#include "decimal.h"
#include "instructions.h"
#include "kernels.h"
#include "paths.h"
#include "reference.h"
#include "text.h"
#include "text_sizing.h"

#include <bit>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace Omniums;
using detail::Path;

namespace {

/// Lengths up to 300, and around every edge of the blocks of 8, 32, 64, 512 and 1024 bytes up to
/// a few blocks of the largest.
std::vector<std::size_t> lengthsAtEveryEdge() {
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 300; ++n)
        lengths.push_back(n);
    for (std::size_t block : {512u, 1024u, 2048u, 3072u, 4096u})
        for (std::size_t off : {1u, 7u, 8u, 9u, 63u, 64u, 65u})
            lengths.insert(lengths.end(), {block - off, block, block + off});
    return lengths;
}

std::vector<std::uint8_t> randomBytes(std::size_t count, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::vector<std::uint8_t> bytes(count);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(rng());
    return bytes;
}

std::uint64_t bitsIn(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < count; ++i)
        total += static_cast<std::uint64_t>(std::popcount(bytes[i]));
    return total;
}

class Kernels : public test::OnEveryPath<> {};

TEST_P(Kernels, CountAgreesWithAByteByByteCount) {
    // Also where a count that splits its bytes into two streams (steps of 768 bytes, from 4 KiB)
    // ends its steps.
    const auto bytes = randomBytes(11000, 7);
    const auto full = std::vector<std::uint8_t>(11000, 0xFF);
    std::vector<std::size_t> lengths = lengthsAtEveryEdge();
    for (std::size_t steps = 5; steps <= 12; ++steps)
        for (const std::size_t past : {0u, 1u, 8u, 511u, 512u, 767u})
            lengths.insert(lengths.end(), {steps * 768 + past, steps * 768 - 1});
    for (const std::size_t start : {0u, 1u, 5u}) {
        for (const std::size_t length : lengths) {
            ASSERT_EQ(kernels().count(bytes.data() + start, length),
                      bitsIn(bytes.data() + start, length))
                << start << ' ' << length;
            ASSERT_EQ(kernels().count(full.data() + start, length), 8 * length)
                << start << ' ' << length;
        }
    }
}

TEST_P(Kernels, CombineAgreesByteByByteAlsoInPlace) {
    const auto a = randomBytes(4200, 1);
    const auto b = randomBytes(4200, 2);
    using Combine = void (*)(const std::uint8_t*, const std::uint8_t*, std::uint8_t*, std::size_t);
    struct Routine {
        const char* name;
        Combine combine;
        std::uint8_t (*byte)(std::uint8_t, std::uint8_t);
    };
    const Routine routines[] = {
        {"unite", kernels().unite,
         [](std::uint8_t x, std::uint8_t y) -> std::uint8_t { return x | y; }},
        {"intersect", kernels().intersect,
         [](std::uint8_t x, std::uint8_t y) -> std::uint8_t { return x & y; }},
        {"subtract", kernels().subtract,
         [](std::uint8_t x, std::uint8_t y) -> std::uint8_t { return x & ~y & 0xFF; }},
    };
    for (const auto& routine : routines) {
        for (const std::size_t start : {0u, 3u}) {
            for (const std::size_t length : lengthsAtEveryEdge()) {
                std::vector<std::uint8_t> expected(length + 2, 0x5A);
                for (std::size_t i = 0; i < length; ++i)
                    expected[i + 1] = routine.byte(a[start + i], b[start + i]);
                // Into a result of its own, one byte off the operands' alignment, its neighbours
                // untouched.
                std::vector<std::uint8_t> r(length + 2, 0x5A);
                routine.combine(a.data() + start, b.data() + start, r.data() + 1, length);
                ASSERT_EQ(r, expected) << routine.name << ' ' << start << ' ' << length;
                // Into either operand.
                std::vector<std::uint8_t> x(a.begin(), a.end());
                routine.combine(x.data() + start, b.data() + start, x.data() + start, length);
                ASSERT_TRUE(std::equal(expected.begin() + 1, expected.end() - 1,
                                       x.begin() + static_cast<std::ptrdiff_t>(start)))
                    << routine.name << " into a " << start << ' ' << length;
                std::vector<std::uint8_t> y(b.begin(), b.end());
                routine.combine(a.data() + start, y.data() + start, y.data() + start, length);
                ASSERT_TRUE(std::equal(expected.begin() + 1, expected.end() - 1,
                                       y.begin() + static_cast<std::ptrdiff_t>(start)))
                    << routine.name << " into b " << start << ' ' << length;
            }
        }
    }
}

TEST_P(Kernels, CombineStoresPastTheCacheTheSameBytes) {
    // Results larger than the last-level cache are written by other stores: an odd length from an
    // odd place.
    const std::size_t length = detail::lastLevelCacheBytes() + 4099;
    const auto a = randomBytes(length + 1, 11);
    auto b = randomBytes(length + 1, 12);
    std::vector<std::uint8_t> r(length + 2, 0);
    kernels().subtract(a.data() + 1, b.data() + 1, r.data() + 1, length);
    for (std::size_t i = 0; i < length; ++i)
        ASSERT_EQ(r[i + 1], a[i + 1] & ~b[i + 1] & 0xFF) << i;
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(r[length + 1], 0);
    const auto before = b;
    kernels().unite(a.data() + 1, b.data() + 1, b.data() + 1, length); // in place
    for (std::size_t i = 0; i < length; ++i)
        ASSERT_EQ(b[i + 1], a[i + 1] | before[i + 1]) << i;
}

TEST_P(Kernels, SameAndAllZeroSeeOneBitAnywhere) {
    for (const std::size_t length : lengthsAtEveryEdge()) {
        std::vector<std::uint8_t> a(length + 1, 0), b(length + 1, 0);
        ASSERT_TRUE(kernels().same(a.data() + 1, b.data() + 1, length)) << length;
        ASSERT_TRUE(kernels().allZero(a.data() + 1, length)) << length;
        // One bit at a few places, the last byte always among them.
        for (const std::size_t at : {std::size_t{0}, length / 3, length / 2, length - 1}) {
            if (at >= length)
                continue;
            b[at + 1] = 0x80;
            EXPECT_FALSE(kernels().same(a.data() + 1, b.data() + 1, length)) << length << ' ' << at;
            EXPECT_FALSE(kernels().allZero(b.data() + 1, length)) << length << ' ' << at;
            EXPECT_TRUE(kernels().same(b.data() + 1, b.data() + 1, length)) << length << ' ' << at;
            b[at + 1] = 0;
        }
        // Bytes outside the span play no part.
        b[0] = 1;
        b.push_back(1);
        EXPECT_TRUE(kernels().allZero(b.data() + 1, length)) << length;
    }
}

TEST_P(Kernels, CountLinesCountsAndMapsEveryWordWithAMember) {
    // 300 lines, about one in three holding a member or two, the rest empty; every span of them.
    std::vector<std::uint8_t> bytes(300 * 64, 0);
    std::mt19937_64 rng(5);
    for (std::size_t line = 0; line < 300; ++line)
        for (int k = 0; k < 2; ++k)
            if (rng() % 3 == 0)
                bytes[line * 64 + rng() % 64] |= static_cast<std::uint8_t>(1u << (rng() % 8));
    for (const std::size_t from : {0u, 1u, 7u, 8u, 15u, 16u, 17u, 63u, 64u, 65u}) {
        for (std::size_t to = from; to <= 300; to += to < from + 40 ? 1 : 13) {
            std::vector<detail::WordMap> map(300, 0xA5); // bytes outside [from, to) stay
            ASSERT_EQ(kernels().countLines(bytes.data(), from, to, map.data() + from),
                      bitsIn(bytes.data() + from * 64, (to - from) * 64))
                << from << ' ' << to;
            for (std::size_t line = 0; line < 300; ++line) {
                unsigned held = 0xA5;
                if (line >= from && line < to) {
                    held = 0;
                    for (unsigned k = 0; k < 8; ++k)
                        held |= (bitsIn(bytes.data() + line * 64 + 8 * k, 8) != 0 ? 1u : 0u) << k;
                }
                ASSERT_EQ(map[line], held) << from << ' ' << to << " line " << line;
            }
        }
    }
}

TEST_P(Kernels, TextWalksReadTheSameMembersWhateverTheMap) {
    // A map of words, a map of lines (that of the largest sets), and none for the member list; the
    // walk of the constructor text, which maps the words where runs start or end as it goes: both
    // must meet the same members, with whole lines, a partial last line and a tail.
    const auto include = [](std::vector<std::uint8_t>& bytes, std::size_t first, std::size_t last) {
        for (std::size_t n = first; n <= last && n < bytes.size() * 8; ++n)
            bytes[n / 8] = static_cast<std::uint8_t>(bytes[n / 8] | 1u << (n % 8));
    };
    std::mt19937_64 rng(9);
    for (const std::size_t length : {std::size_t{0}, std::size_t{70}, std::size_t{4099}}) {
        for (const unsigned oneIn : {3u, 200u, 2000u, 0u}) {
            std::vector<std::uint8_t> bytes(length, 0);
            for (std::size_t n = 0; oneIn != 0 && n < length * 8; ++n)
                if (rng() % oneIn == 0)
                    include(bytes, n, n);
            include(bytes, 5000, 5300);   // across lines, through whole words
            include(bytes, 6080, 6143);   // to a word's end, empty words after it,
            include(bytes, 6400, 6400);   // then a member at a word's start
            include(bytes, 8192, 8319);   // two whole words, ending a line
            include(bytes, 32700, 32767); // to the end of the whole lines, into the tail
            std::u16string members, constructor;
            OmniumMembersText(bytes.empty() ? TarrSet{0} : TarrSet(bytes.begin(), bytes.end()),
                              members);
            OmniumToConstructor(TarrSet(bytes.begin(), bytes.end()), constructor);
            for (const std::size_t limit : {detail::MemberMapSpace::wordMapLimit, std::size_t{0}}) {
                for (const bool withMap : {true, false}) {
                    const std::string where =
                        std::to_string(length) + " one in " + std::to_string(oneIn) +
                        (limit == 0 ? " lines" : " words") + (withMap ? "" : " without a map");
                    std::vector<char16_t> out(members.size() + constructor.size() + 64);
                    detail::MemberMapSpace forMembers(length, limit);
                    const auto length1 = detail::membersTextLengthMapping(kernels(), bytes.data(),
                                                                          length, forMembers);
                    char16_t* end = kernels().writeMembers(
                        bytes.data(), length, withMap ? forMembers.view() : detail::MemberMap{},
                        out.data());
                    EXPECT_EQ(length1, members.size()) << where;
                    if (length1 != 0) {
                        ASSERT_EQ(end - out.data(), static_cast<std::ptrdiff_t>(length1 + 2))
                            << where;
                        EXPECT_EQ(std::u16string(out.data(), static_cast<std::size_t>(length1)),
                                  members)
                            << where;
                    }
                    detail::RunList runs(length);
                    const auto length2 =
                        detail::constructorTextLengthKeeping(kernels(), bytes.data(), length, runs);
                    EXPECT_EQ(length2, constructor.size()) << where;
                    end = kernels().writeRuns(bytes.data(), length, out.data());
                    // The items, each with its comma, make the text between the brackets.
                    std::u16string text = u"[";
                    text.append(out.data(), end);
                    if (text.back() == u',')
                        text.pop_back();
                    text += u']';
                    EXPECT_EQ(text, constructor) << where;
                }
            }
        }
    }
}

TEST_P(Kernels, MarkRunEdgesMarksTheWordsWhereARunStartsOrEnds) {
    // Words empty, full, mixed; the edges between them at each kind of neighbour.
    const std::uint64_t kinds[] = {0, ~std::uint64_t{0}, 1, std::uint64_t{1} << 63, 0x0FF0};
    std::vector<std::uint64_t> words;
    for (const std::uint64_t a : kinds)
        for (const std::uint64_t b : kinds)
            for (const std::uint64_t c : kinds)
                words.insert(words.end(), {a, b, c});
    while (words.size() % 8 != 0)
        words.push_back(0);
    std::vector<std::uint8_t> bytes(words.size() * 8);
    for (std::size_t w = 0; w < words.size(); ++w)
        for (unsigned k = 0; k < 8; ++k)
            bytes[w * 8 + k] = static_cast<std::uint8_t>(words[w] >> (8 * k));
    const std::size_t lines = words.size() / 8;
    for (const std::size_t from : {std::size_t{0}, std::size_t{1}, std::size_t{5}}) {
        std::vector<detail::WordMap> map(lines, 0xA5);
        kernels().markRunEdges(bytes.data(), from, lines, map.data() + from);
        for (std::size_t w = from * 8; w < words.size(); ++w) {
            const std::uint64_t before = w == 0 ? 0 : words[w - 1];
            const bool edge = (words[w] != 0 && words[w] != ~std::uint64_t{0}) ||
                              (words[w] & 1) != (before >> 63);
            ASSERT_EQ((map[w / 8] >> (w % 8)) & 1, edge ? 1u : 0u) << from << " word " << w;
        }
        EXPECT_EQ(map[0], from == 0 ? map[0] : 0xA5) << "before from";
    }
}

TEST_P(Kernels, DecodeLinesMeetsEveryMemberInOrderAndStopsWhereTheyDoNotFit) {
    // Every span of lines, so that the eight-line steps and the 64-line chunks end anywhere; lone
    // members, a full word at a line's end, and a dense line among them. Room for all members,
    // for none and for some: a decoder that stops has written the members of whole chunks only,
    // and says what the next chunk needs.
    std::vector<std::uint8_t> bytes(150 * 64, 0);
    std::mt19937_64 rng(11);
    for (std::size_t n = 0; n < bytes.size() * 8; n += 1 + static_cast<std::size_t>(rng() % 700))
        bytes[n / 8] = static_cast<std::uint8_t>(bytes[n / 8] | 1u << (n % 8));
    bytes[64 * 70 + 8 * 7 + 7] = 0xFF; // eight members at the end of a line
    for (std::size_t i = 64 * 100; i < 64 * 101; ++i)
        bytes[i] = static_cast<std::uint8_t>(rng());
    const auto membersOf = [&bytes](std::size_t from, std::size_t to) {
        std::vector<std::uint32_t> members;
        for (std::size_t n = from * 512; n < to * 512; ++n)
            if ((bytes[n / 8] >> (n % 8) & 1) != 0)
                members.push_back(static_cast<std::uint32_t>(n));
        return members;
    };
    for (const std::size_t from : {0u, 1u, 7u, 8u, 9u, 63u, 64u, 65u}) {
        for (std::size_t to = from; to <= 150; to += to < from + 20 ? 1 : 11) {
            const std::vector<std::uint32_t> all = membersOf(from, to);
            for (const std::size_t room : {all.size(), std::size_t{0}, all.size() / 2}) {
                const std::string where = std::to_string(from) + ' ' + std::to_string(to) +
                                          " room " + std::to_string(room);
                std::vector<std::uint32_t> members(room + 1, 0xFFFFFFFF);
                std::uint32_t* out = members.data();
                std::uint64_t needed = 99;
                const std::size_t stopped = kernels().decodeLines(bytes.data(), from, to, out,
                                                                  members.data() + room, needed);
                ASSERT_TRUE(stopped == to || (stopped - from) % 64 == 0) << where;
                ASSERT_LE(stopped, to) << where;
                const std::vector<std::uint32_t> done = membersOf(from, stopped);
                ASSERT_EQ(std::vector<std::uint32_t>(members.data(), out), done) << where;
                EXPECT_EQ(members[room], 0xFFFFFFFF) << where; // nothing past the room
                if (stopped == to) {
                    EXPECT_EQ(needed, 0u) << where;
                } else {
                    const std::size_t next = std::min(to, stopped + 64);
                    EXPECT_EQ(needed, membersOf(stopped, next).size()) << where;
                    EXPECT_GT(needed, room - done.size()) << where;
                }
            }
        }
    }
}

TEST_P(Kernels, TheMemberListSizingKeepsTheMembersWhileTheyAreFew) {
    // Sparse sets whose members are kept, with a word map and a map of lines; a set that turns
    // dense part way, whose members are given up, and whose map still serves the writing walk.
    const auto numbersText = [](const std::vector<std::uint32_t>& numbers) {
        std::u16string text;
        for (const std::uint32_t n : numbers) {
            if (!text.empty())
                text += u", ";
            text += test::decimal(n);
        }
        return text;
    };
    std::mt19937_64 rng(13);
    for (const std::size_t length : {std::size_t{4099}, std::size_t{70000}}) {
        for (const bool turnsDense : {false, true}) {
            std::vector<std::uint8_t> bytes(length, 0);
            for (std::size_t n = static_cast<std::size_t>(rng() % 3000); n < length * 8;
                 n += 1 + static_cast<std::size_t>(rng() % 3000))
                bytes[n / 8] = static_cast<std::uint8_t>(bytes[n / 8] | 1u << (n % 8));
            for (const std::size_t n : {length * 8 - 1, length / 64 * 512 - 1, std::size_t{0}})
                bytes[n / 8] = static_cast<std::uint8_t>(bytes[n / 8] | 1u << (n % 8));
            for (std::size_t i = length / 2; turnsDense && i < length; ++i)
                bytes[i] = static_cast<std::uint8_t>(bytes[i] | rng());
            std::vector<std::uint32_t> expected;
            for (std::size_t n = 0; n < length * 8; ++n)
                if ((bytes[n / 8] >> (n % 8) & 1) != 0)
                    expected.push_back(static_cast<std::uint32_t>(n));
            const std::u16string text = numbersText(expected);
            for (const std::size_t limit : {detail::MemberMapSpace::wordMapLimit, std::size_t{0}}) {
                const std::string where = std::to_string(length) + (turnsDense ? " dense" : "") +
                                          (limit == 0 ? " lines" : " words");
                detail::MemberMapSpace map(length, limit);
                detail::MemberList kept(length);
                ASSERT_EQ(
                    detail::membersTextLengthMapping(kernels(), bytes.data(), length, map, &kept),
                    text.size())
                    << where;
                ASSERT_EQ(kept.kept(), !turnsDense) << where;
                std::vector<char16_t> out(text.size() + 64);
                const char16_t* end =
                    kept.kept()
                        ? kernels().writeNumbers(kept.data(), kept.size(), detail::Separation::list,
                                                 out.data())
                        : kernels().writeMembers(bytes.data(), length, map.view(), out.data());
                ASSERT_EQ(end - out.data(), static_cast<std::ptrdiff_t>(text.size() + 2)) << where;
                EXPECT_EQ(std::u16string(out.data(), text.size()), text) << where;
                if (kept.kept()) {
                    EXPECT_EQ(std::vector<std::uint32_t>(kept.data(), kept.data() + kept.size()),
                              expected)
                        << where;
                }
            }
        }
    }
}

TEST_P(Kernels, TheConstructorTextOfASparseSetIsFoundFromItsMembers) {
    // Sets of 70000 bytes: lone members only, whose list stands for the runs; lone members with a
    // few runs among them, kept on the members, and with more, kept as runs, across words, lines
    // and into the tail; more runs than the run list keeps, which the writer then walks; and a set
    // that turns dense, whose members are given up.
    constexpr std::size_t length = 70000;
    const auto include = [](std::vector<std::uint8_t>& bytes, std::size_t first, std::size_t last) {
        for (std::size_t n = first; n <= last; ++n)
            bytes[n / 8] = static_cast<std::uint8_t>(bytes[n / 8] | 1u << (n % 8));
    };
    struct Case {
        const char* name;
        std::size_t gap;  // at most, between lone members
        std::size_t runs; // of two to five members, placed at random
        bool dense;       // from the middle on
        bool membersKept;
        bool runsKept;
        bool onMembers;
    };
    std::mt19937_64 rng(17);
    for (const Case c : {Case{"lone", 3000, 0, false, true, true, true},
                         Case{"few runs", 1000, 10, false, true, true, true},
                         Case{"with runs", 3000, 40, false, true, true, false},
                         Case{"many runs", 740, 100, false, true, false, false},
                         Case{"dense", 3000, 40, true, false, false, false}}) {
        std::vector<std::uint8_t> bytes(length, 0);
        for (std::size_t n = 0; n < length * 8; n += 3 + static_cast<std::size_t>(rng() % c.gap))
            include(bytes, n, n);
        for (std::size_t r = 0; r < c.runs; ++r) {
            const auto first = static_cast<std::size_t>(rng() % (length * 8 - 8));
            include(bytes, first, first + 1 + static_cast<std::size_t>(rng() % 4));
        }
        if (c.runs != 0) {
            include(bytes, 6140, 6150);                                    // across words and lines
            include(bytes, length / 64 * 512 - 2, length / 64 * 512 + 70); // into the tail
            include(bytes, length * 8 - 1, length * 8 - 1);
        }
        for (std::size_t i = length / 2; c.dense && i < length; ++i)
            bytes[i] = static_cast<std::uint8_t>(bytes[i] | rng());
        const TarrSet set(bytes.begin(), bytes.end());
        std::u16string expected;
        reference::OmniumToConstructor(set, expected);

        detail::MemberList members(length);
        detail::RunList runs(length);
        EXPECT_EQ(
            detail::constructorTextLengthKeeping(kernels(), bytes.data(), length, runs, &members),
            expected.size())
            << c.name;
        EXPECT_EQ(members.kept(), c.membersKept) << c.name;
        EXPECT_EQ(runs.kept(), c.runsKept) << c.name;
        EXPECT_EQ(runs.onMembers(), c.onMembers) << c.name;
        std::u16string text;
        OmniumToConstructor(set, text);
        EXPECT_EQ(text, expected) << c.name;
    }
}

TEST_P(Kernels, TheRunWalksHoldWordsThatChangeAtEveryNumber) {
    // Every other number a member: 64 changes in every word, the most a batch of words holds, with
    // the set's first word before the first batch; through whole lines, a partial one and a tail.
    for (const std::uint8_t pattern : {std::uint8_t{0x55}, std::uint8_t{0xAA}}) {
        for (const std::size_t length : {std::size_t{7}, std::size_t{520}, std::size_t{4104},
                                         std::size_t{4161}, std::size_t{70001}}) {
            const TarrSet set(length, pattern);
            std::u16string expected;
            reference::OmniumToConstructor(set, expected);
            const std::string where = std::to_string(pattern) + " of " + std::to_string(length);
            detail::RunList runs(length);
            EXPECT_EQ(detail::constructorTextLengthKeeping(kernels(), set.data(), length, runs),
                      expected.size())
                << where;
            std::u16string text;
            OmniumToConstructor(set, text);
            EXPECT_EQ(text, expected) << where;
        }
    }
}

TEST_P(Kernels, TheRunWritersWriteNumbersOfEveryLengthInEveryMixOfRangesAndSingles) {
    // Runs of numbers of 1 to 10 digits, and across each change of length, in batches of every
    // kind that the writers tell apart: ranges only, single members only, and ranges with one
    // single member at each place; written from their changes, and from members with the runs of
    // two or more among them.
    std::mt19937_64 rng(23);
    const auto expectedText = [](const std::vector<std::pair<std::uint32_t, std::uint32_t>>& runs) {
        std::u16string text;
        for (const auto& [first, last] : runs) {
            text += test::decimal(first);
            if (last != first)
                text += u".." + test::decimal(last);
            text += u',';
        }
        return text;
    };
    std::uint64_t start = 0;
    for (unsigned digits = 1; digits <= 10; ++digits, start = start == 0 ? 10 : start * 10) {
        for (const std::uint64_t from :
             {start, start * 10 > 2147483000 ? start : start * 10 - 90}) {
            std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
            std::uint64_t n = from;
            // Eighteen batches of sixteen: their kinds by the place of a single member, 16 for
            // none and 17 for singles only.
            for (unsigned kind = 0; kind < 18 && n < 2147483000; ++kind)
                for (unsigned k = 0; k < 16 && n < 2147483000; ++k) {
                    const bool single = kind == 17 || k == kind;
                    const std::uint64_t length = single ? 1 : 2 + rng() % 3;
                    runs.emplace_back(static_cast<std::uint32_t>(n),
                                      static_cast<std::uint32_t>(n + length - 1));
                    n += length + 1 + rng() % 3;
                }
            const std::string where =
                std::to_string(digits) + " digits from " + std::to_string(from);
            const std::u16string expected = expectedText(runs);
            std::vector<std::uint32_t> changes, members, among;
            for (const auto& [first, last] : runs) {
                changes.insert(changes.end(), {first, last + 1});
                if (last != first)
                    among.insert(among.end(),
                                 {static_cast<std::uint32_t>(members.size()),
                                  static_cast<std::uint32_t>(members.size() + last - first)});
                for (std::uint32_t m = first; m <= last; ++m)
                    members.push_back(m);
            }
            std::vector<char16_t> out(expected.size() + detail::decimalSlack);
            const char16_t* end = kernels().writeRunList(changes.data(), runs.size(), out.data());
            EXPECT_EQ(std::u16string(out.data(), static_cast<std::size_t>(end - out.data())),
                      expected)
                << where;
            std::fill(out.begin(), out.end(), u'?');
            end = kernels().writeMemberRuns(members.data(), members.size(), among.data(),
                                            among.size() / 2, out.data());
            EXPECT_EQ(std::u16string(out.data(), static_cast<std::size_t>(end - out.data())),
                      expected)
                << where;
        }
    }
}

OMNIUMS_ON_EVERY_PATH(Kernels);

// ---- How a path is chosen --------------------------------------------------------------------

TEST(InstructionPaths, EachIsNamedAndTheProcessorHasAtLeastThePortableOne) {
    for (const Path path : detail::allPaths)
        EXPECT_EQ(detail::pathNamed(detail::pathName(path)), path);
    EXPECT_EQ(detail::pathNamed("sse9"), std::nullopt);
    EXPECT_EQ(detail::pathNamed(""), std::nullopt);
    EXPECT_TRUE(detail::processorHas(Path::portable));
    // Each path needs what the one before it needs.
    for (std::size_t k = 1; k < std::size(detail::allPaths); ++k) {
        if (detail::processorHas(detail::allPaths[k])) {
            EXPECT_TRUE(detail::processorHas(detail::allPaths[k - 1]));
        }
    }
}

TEST(InstructionPaths, ACapGivesTheBestPathAtOrBelowItThatTheProcessorHas) {
    for (const Path cap : detail::allPaths) {
        const Path path = detail::bestPathUnder(cap);
        EXPECT_LE(path, cap);
        EXPECT_TRUE(detail::processorHas(path));
        if (detail::processorHas(cap)) {
            EXPECT_EQ(path, cap);
        }
        EXPECT_EQ(detail::kernelsOf(cap).path, path);
    }
    EXPECT_TRUE(detail::processorHas(detail::bestPathUnder(std::nullopt)));
    // Set where the tests run on a processor model whose best path is known.
    if (const char* best = std::getenv("OMNIUMS_TEST_BEST_PATH")) {
        EXPECT_EQ(detail::pathNamed(best), detail::bestPathUnder(std::nullopt)) << best;
    }
}

TEST(InstructionPaths, TheEnvironmentCapsTheChoiceOnceForTheProcess) {
    // The build runs this test also in processes of their own with OMNIUMS_INSTRUCTIONS set to
    // each path's name and to a name that is none.
    const char* const cap = std::getenv("OMNIUMS_INSTRUCTIONS");
    const Path expected =
        detail::bestPathUnder(cap == nullptr ? std::nullopt : detail::pathNamed(cap));
    EXPECT_EQ(detail::chosenPath(), expected) << (cap ? cap : "(unset)");
    EXPECT_EQ(detail::kernels().path, expected);
    if (cap != nullptr && detail::pathNamed(cap) && detail::processorHas(*detail::pathNamed(cap))) {
        EXPECT_EQ(expected, *detail::pathNamed(cap));
    }

    // Read once: a later change moves nothing.
    const std::string before = cap == nullptr ? "" : cap;
    ASSERT_EQ(setenv("OMNIUMS_INSTRUCTIONS", expected == Path::portable ? "avx512" : "portable", 1),
              0);
    EXPECT_EQ(detail::chosenPath(), expected);
    EXPECT_EQ(detail::kernels().path, expected);
    if (cap == nullptr)
        unsetenv("OMNIUMS_INSTRUCTIONS");
    else
        setenv("OMNIUMS_INSTRUCTIONS", before.c_str(), 1);
}

} // namespace
