// The two experiments: "+, -, *" and "compare 2 sets".
#include "window.h"

#include <QRegularExpression>
#include <set>

namespace {

// Both experiments rule off their reports with this line, but "compare 2 sets" puts a blank in
// front of its opening one, so the expected lists below spell that one " " + separator.
const QString separator(59, u'-');

/// Applies a working range as the user does.
void setRange(const QString& typed) {
    typeInto(Form1->Edit6, typed);
    QTest::keyClick(Form1->Edit6, Qt::Key_Return);
}

/// The members that a report line lists after its fixed opening and cardinality phrase; checks
/// that the phrase counts them.
std::set<int> listedMembers(const QString& line, const QString& opening) {
    // The longer "elements: " has to be tried before the bare "elements"; the other way round, "2
    // elements: 1, 2" would match with ": 1, 2" as its list. The bare form is there for "0
    // elements", which leaves the list empty.
    static const QRegularExpression phrase("^(\\d+) (elements: |element: |elements)(.*)$");
    EXPECT_TRUE(line.startsWith(opening)) << line.left(80).toStdString();
    const auto match = phrase.match(line.mid(opening.size()));
    EXPECT_TRUE(match.hasMatch()) << line.left(80).toStdString();
    std::set<int> members;
    const QString list = match.captured(3);
    // Splitting an empty string yields one empty item, and toInt() makes 0 of it, so an empty set
    // would come back as {0}.
    if (!list.isEmpty()) {
        for (const QString& number : list.split(", "))
            members.insert(number.toInt());
    }
    // The set merges duplicates, so a number listed twice makes the stated count too high and
    // fails here. The order of the list is not checked.
    EXPECT_EQ(match.captured(1).toInt(), static_cast<int>(members.size()));
    const QString words = members.empty()       ? " elements"
                          : members.size() == 1 ? " element: "
                                                : " elements: ";
    EXPECT_EQ(" " + match.captured(2), words);
    return members;
}

/// The set-constructor text of members given in ascending order.
QString constructorOf(const std::set<int>& members) {
    QStringList items;
    for (auto it = members.begin(); it != members.end();) {
        int last = *it;
        auto next = std::next(it);
        while (next != members.end() && *next == last + 1)
            last = *next++;
        // The iterator still stands on the first member of the run, while last holds its final
        // one; they are equal for a member that stands alone.
        items << (last == *it ? QString::number(*it)
                              : QString::number(*it) + ".." + QString::number(last));
        it = next;
    }
    return "[" + items.join(",") + "]";
}

// Both ends are included; the result is empty when to is below from.
std::set<int> range(int from, int to) {
    std::set<int> numbers;
    for (int n = from; n <= to; ++n)
        numbers.insert(n);
    return numbers;
}

// std::set_difference needs sorted input, which std::set provides by its own order.
std::set<int> minus(const std::set<int>& a, const std::set<int>& b) {
    std::set<int> result;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(),
                        std::inserter(result, result.end()));
    return result;
}

/// What one complete press of "+, -, *" reported.
struct Experiment {
    // The random set is the subtrahend and the first operand of sum and product; the full set is
    // the minuend and the second operand there.
    std::set<int> random, full;
};

/// Checks the 21 lines of a complete press whose first entry bears `first`, and every relation
/// between the sets they report.
Experiment checkExperiment(const QStringList& lines, int first, int top) {
    Experiment e;
    EXPECT_EQ(lines.size(), 21);
    // EXPECT_EQ lets the function run on, and ASSERT_EQ cannot be used where a value is returned,
    // so this return is what keeps the indexing below within the list.
    if (lines.size() != 21)
        return e;
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], separator);
    EXPECT_EQ(lines[2], QString::number(first) +
                            ". Two random, partly overlaping sets of numbers were generated.");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], QString::number(first + 1) + ". Action: \"Sets difference\"");
    e.full = listedMembers(lines[6], "Minuend contains ");
    e.random = listedMembers(lines[7], "Subtrahend contains ");
    const std::set<int> difference = listedMembers(lines[8], "Difference contains ");
    EXPECT_EQ(lines[9], "");
    EXPECT_EQ(lines[10], QString::number(first + 2) + ". Action: \"Summ of sets\"");
    EXPECT_EQ(listedMembers(lines[11], "First element contains "), e.random);
    EXPECT_EQ(listedMembers(lines[12], "Second element contains "), e.full);
    const std::set<int> sum = listedMembers(lines[13], "Suma zawiera ");
    EXPECT_EQ(lines[14], "");
    EXPECT_EQ(lines[15], QString::number(first + 3) + ". Action: \"Sets product\"");
    EXPECT_EQ(listedMembers(lines[16], "First factor contains "), e.random);
    EXPECT_EQ(listedMembers(lines[17], "Second factor contains "), e.full);
    const std::set<int> product = listedMembers(lines[18], "Product contains ");
    EXPECT_EQ(lines[19], "");
    EXPECT_EQ(lines[20], separator);

    EXPECT_EQ(lines[3], constructorOf(e.random) + " and " + constructorOf(e.full) + ".");
    // Each of the top + 1 bytes holds eight members: top 7 gives 0 to 63.
    EXPECT_EQ(e.full, range(0, 8 * (top + 1) - 1));
    EXPECT_EQ(difference, minus(e.full, e.random));
    // The random set lies within the full one, so the union must be the full set and the
    // intersection the random one.
    EXPECT_EQ(sum, e.full);
    EXPECT_EQ(product, e.random);
    EXPECT_TRUE(e.random.count(13) && e.random.count(14));
    // With top 7 the two members allowed outside 0 to 6 are 13 and 14 themselves.
    EXPECT_TRUE(minus(e.random, range(0, top - 1)).size() <= 2) << "draws beyond rangeTop - 1";
    return e;
}

} // namespace

TEST_F(BenchTest, SumDifferenceProductReportsFourNumberedEntriesThatAgree) {
    clickInto(Form1->Button4); // action 1, so that the experiment starts at 2
    std::set<int> drawn;
    for (int press = 0; press < 20; ++press) {
        // Taken before the press, so that linesAfter() yields what this press alone appended.
        const qsizetype before = memoLines().size();
        clickInto(Form1->Button1);
        const Experiment e = checkExperiment(linesAfter(before), 2 + 4 * press, 7);
        // The draws lie in 0 to rangeTop - 1: never 7, never beyond.
        EXPECT_EQ(minus(e.random, range(0, 6)), (std::set<int>{13, 14}));
        drawn.insert(e.random.begin(), e.random.end());
    }
    EXPECT_EQ(drawn, minus(range(0, 14), range(7, 12))); // every admissible number comes up
    // One action from Button4 and four entries for each of the 20 presses: 1 + 20 * 4.
    EXPECT_EQ(actionCounter, 81);
    EXPECT_EQ(currentSet, Omniums::TarrSet{0}); // not touched
    EXPECT_TRUE(messages.empty());
}

TEST_F(BenchTest, SumDifferenceProductDrawsAnewAtEveryPress) {
    setRange("1023");
    clickInto(Form1->Button1);
    const Experiment first = checkExperiment(linesAfter(1), 1, 1023);
    clickInto(Form1->Button1);
    // The title line and the 21 lines of the first press are skipped, and the numbering goes on at
    // 5 after its four entries.
    const Experiment second = checkExperiment(linesAfter(22), 5, 1023);
    EXPECT_NE(first.random, second.random);
    EXPECT_EQ(first.full, second.full);
    EXPECT_EQ(first.random.count(1023), 0u);
}

TEST_F(BenchTest, SumDifferenceProductRunsThroughAtTheLargestWorkingTop) {
    // The full set then has 8 * 8184 = 65472 members, which 16 bits can still count; the next top,
    // 8191, gives 65536.
    setRange("8183");
    clickInto(Form1->Button1);
    checkExperiment(linesAfter(1), 1, 8183);
    EXPECT_TRUE(messages.empty());
}

TEST_F(BenchTest, SumDifferenceProductStopsWhereSixteenBitCountersEnd) {
    // Top 8191: 65536 members in the full set cannot be counted in 16 bits.
    setRange("8191");
    clickInto(Form1->Button1);
    QStringList lines = linesAfter(1);
    // The second entry's heading is the last line written: the error comes before the minuend is
    // listed, with the counter already at 2.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[1], separator);
    EXPECT_EQ(lines[2], "1. Two random, partly overlaping sets of numbers were generated.");
    EXPECT_TRUE(lines[3].endsWith(" and [0..65535].")) << lines[3].right(40).toStdString();
    EXPECT_EQ(lines[5], "2. Action: \"Sets difference\"");
    EXPECT_EQ(messages, std::vector<QString>{"Range check error"});
    EXPECT_EQ(actionCounter, 2);

    // Above it the largest member does not fit the loop counter: nothing is written.
    setRange("8192");
    // The typed 8192 becomes 8199, the last number in its group of eight, so the full set would
    // reach 8 * 8200 - 1 = 65599, beyond 65535.
    ASSERT_EQ(rangeTop, 8199);
    const qsizetype before = memoLines().size();
    clickInto(Form1->Button1);
    EXPECT_EQ(memoLines().size(), before);
    EXPECT_EQ(messages, std::vector<QString>(2, "Range check error"));
    // The counter goes up although the report does not grow, so the failed press still uses up
    // number 3.
    EXPECT_EQ(actionCounter, 3);
}

TEST_F(BenchTest, SumDifferenceProductStopsWhenTheCounterOverflows) {
    // Two entries fit, 65534 and 65535; the third increment overflows, after the difference is
    // listed and before the blank line that would open the sum.
    actionCounter = 65533;
    clickInto(Form1->Button1);
    const QStringList lines = linesAfter(1);
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[2], "65534. Two random, partly overlaping sets of numbers were generated.");
    EXPECT_EQ(lines[5], "65535. Action: \"Sets difference\"");
    EXPECT_TRUE(lines[8].startsWith("Difference contains "));
    EXPECT_EQ(messages, std::vector<QString>{"Integer overflow"});
    EXPECT_EQ(actionCounter, 0);
    clickInto(Form1->Button4);
    // The overflow left the counter at 0, so numbering starts again at 1. The numbered line is the
    // last but one of what Button4 writes.
    EXPECT_EQ(memoLines().at(memoLines().size() - 2), "1. EmptySet; Set contains 0 elements");
}

struct CompareCase {
    QString typed;
    QStringList lines;
};

class CompareTwoSets : public BenchTest, public ::testing::WithParamInterface<CompareCase> {};

TEST_P(CompareTwoSets, ReportsBothSetsTheirBytesAndTheVerdict) {
    const CompareCase& c = GetParam();
    // Applying the range neither writes to the report nor counts as an action, as the exact list
    // and the counter of 1 below require.
    setRange(c.typed);
    clickInto(Form1->Button7);
    EXPECT_EQ(linesAfter(1), c.lines);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(actionCounter, 1);
    // The same sets again for the same range.
    clickInto(Form1->Button7);
    QStringList again = c.lines;
    again[2].replace(0, 1, "2");
    EXPECT_EQ(linesAfter(1 + c.lines.size()), again);
}

// The first set has three members past the range, starting at 8 * (top + 1): 64, 65 and 67 for top
// 7, 128, 129 and 131 for top 15. In the byte form, 0 to 5 give 63, 14 is bit 6 of the second
// byte, hence 64, and the three high members give 1 + 2 + 8 = 11 in one extra byte. So the forms
// have 9 and 8 bytes for top 7, 17 and 16 for top 15.
INSTANTIATE_TEST_SUITE_P(
    Ranges, CompareTwoSets,
    ::testing::Values(
        CompareCase{"7",
                    {"", " " + separator, "1. A two sets partialy overlaping were generated, i.e.",
                     "[0..5,14,64..65,67] and [0..5,14].",
                     "Set [0..5,14,64..65,67] contains numbers: 0, 1, 2, 3, 4, 5, 14, 64, 65, 67",
                     "Set [0..5,14] contains numbers: 0, 1, 2, 3, 4, 5, 14", "",
                     "Omnium form of the 1-th set, i.e. [0..5,14,64..65,67], is:    ( 63 64 0 0 "
                     "0 0 0 0 11)",
                     "Omnium form of the 2-nd set, i.e. [0..5,14], is:    ( 63 64 0 0 0 0 0 0)", "",
                     "Comparation results:", "0", "", separator}},
        CompareCase{"15",
                    {"", " " + separator, "1. A two sets partialy overlaping were generated, i.e.",
                     "[0..5,14,128..129,131] and [0..5,14].",
                     "Set [0..5,14,128..129,131] contains numbers: 0, 1, 2, 3, 4, 5, 14, 128, "
                     "129, 131",
                     "Set [0..5,14] contains numbers: 0, 1, 2, 3, 4, 5, 14", "",
                     "Omnium form of the 1-th set, i.e. [0..5,14,128..129,131], is:    ( 63 64 0 "
                     "0 0 0 0 0 0 0 0 0 0 0 0 0 11)",
                     "Omnium form of the 2-nd set, i.e. [0..5,14], is:    ( 63 64 0 0 0 0 0 0 0 0 "
                     "0 0 0 0 0 0)",
                     "", "Comparation results:", "0", "", separator}}),
    [](const ::testing::TestParamInfo<CompareCase>& p) {
        // GoogleTest accepts only letters, digits and underscores in these names and needs them
        // distinct, so each typed range must be plain digits and occur once.
        return "top" + p.param.typed.toStdString();
    });

TEST_F(BenchTest, CompareTwoSetsStopsAtTheLargestRangeAfterTheMemberLists) {
    // The high members now start at 8 * 65536 = 524288, and the byte forms would need 65537 and
    // 65536 bytes. The report ends after the second member list, without the blank line and byte
    // forms that follow at smaller ranges.
    setRange("65535");
    clickInto(Form1->Button7);
    EXPECT_EQ(
        linesAfter(1),
        (QStringList{"", " " + separator, "1. A two sets partialy overlaping were generated, i.e.",
                     "[0..5,14,524288..524289,524291] and [0..5,14].",
                     "Set [0..5,14,524288..524289,524291] contains numbers: 0, 1, 2, 3, 4, "
                     "5, 14, 524288, 524289, 524291",
                     "Set [0..5,14] contains numbers: 0, 1, 2, 3, 4, 5, 14"}));
    EXPECT_EQ(messages, std::vector<QString>{"Range check error"});
}
