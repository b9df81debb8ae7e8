/*
 * Fills byte-array sets, runs the set operations on them and writes the inputs and results to the
 * report as text. The operations experiment builds a random set and a full one, then passes both
 * to the difference, sum and product reports; the last two write into one result set that the
 * experiment owns. The comparison experiment builds two sets that agree in their common bytes but
 * differ in length. Member n is bit n % 8 of byte n / 8, which the byte listing makes visible.
 */
#include "Experiments.h"

#include "BenchState.h"
#include "ReportAppend.h"
#include "Texts.h"

#include <chrono>
#include <random>

using Omniums::TarrSet;

namespace {

/// " 63 64 0 ...": one blank before each byte's value.
QString byteText(const TarrSet& set) {
    // The byte loop counts with 16 bits, so it cannot run past byte 65535.
    if (set.size() > 65536)
        throw Omniums::RangeError();
    QString text;
    for (const std::uint8_t byte : set)
        text += u' ' + QString::number(byte);
    return text;
}

} // namespace

void operationsExperiment() {
    const std::uint16_t action = raiseActionCounter();
    // seed_seq keeps only the low 32 bits of the clock count, so the random set varies with the
    // moment of the run.
    std::seed_seq seed{
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count())};
    std::mt19937 generator(seed);
    std::uniform_int_distribution<std::uint32_t> draw(0, rangeTop - 1u);

    // Counts bytes, not members: rangeTop + 1 bytes have room for 8 * (rangeTop + 1) numbers,
    // while the draws stop at rangeTop - 1.
    const std::size_t length = rangeTop + 1u;
    TarrSet sum(length), random(length), full(length);
    Omniums::emptyOmnium(sum);
    Omniums::emptyOmnium(random);
    Omniums::emptyOmnium(full);

    // A number drawn twice is still one member, so the set can end up with fewer members than
    // there were draws.
    for (std::uint32_t i = 0; i <= rangeTop; ++i)
        Omniums::IncludeToOmnium(random, draw(generator));
    Omniums::IncludeToOmnium(random, 13);
    for (int i = 0; i < 6; ++i)
        Omniums::IncludeToOmnium(random, draw(generator));
    Omniums::IncludeToOmnium(random, 14);

    // The member loop counts with 16 bits, so it cannot reach a largest member above 65535.
    const std::size_t largest = 8 * length - 1;
    // With 8192 bytes the largest member is 8 * 8192 - 1 = 65535 and passes; one byte more gives
    // 65543 and throws. This comes before the first entry is appended, so the report stays as it
    // was, though the action number is already taken.
    if (largest > UINT16_MAX)
        throw Omniums::RangeError();
    for (std::uint32_t n = 0; n <= largest; ++n)
        Omniums::IncludeToOmnium(full, n);

    appendReport(reportSeparator());
    const QString randomText = constructorText(random);
    appendReport(QString::number(action) +
                 QStringLiteral(". Two random, partly overlaping sets of numbers were "
                                "generated.\r\n") +
                 randomText + QStringLiteral(" and ") + constructorText(full) + u'.');
    // Since full holds every number that fits, set algebra predicts the results: the difference is
    // the complement of random, the sum equals full and the product equals random.
    showDifference(full, random);
    showSum(random, full, sum);
    showProduct(random, full, sum);
    appendReport(reportSeparator());
}

void showDifference(const TarrSet& minuend, const TarrSet& subtrahend) {
    const std::uint16_t action = raiseActionCounter();
    appendReport(QStringLiteral("\r\n") + QString::number(action) +
                 QStringLiteral(". Action: \"Sets difference\""));
    appendReport(QStringLiteral("Minuend contains ") + phraseAndMembers(minuend));
    appendReport(QStringLiteral("Subtrahend contains ") + phraseAndMembers(subtrahend));
    TarrSet difference;
    Omniums::OmniumDifference(minuend, subtrahend, difference);
    appendReport(QStringLiteral("Difference contains ") + phraseAndMembers(difference));
}

void showSum(const TarrSet& first, const TarrSet& second, TarrSet& result) {
    const std::uint16_t action = raiseActionCounter();
    appendReport(QStringLiteral("\r\n") + QString::number(action) +
                 QStringLiteral(". Action: \"Summ of sets\""));
    appendReport(QStringLiteral("First element contains ") + phraseAndMembers(first));
    appendReport(QStringLiteral("Second element contains ") + phraseAndMembers(second));
    Omniums::OmniumSum(first, second, result);
    appendReport(QStringLiteral("Suma zawiera ") + phraseAndMembers(result));
}

void showProduct(const TarrSet& first, const TarrSet& second, TarrSet& result) {
    const std::uint16_t action = raiseActionCounter();
    appendReport(QStringLiteral("\r\n") + QString::number(action) +
                 QStringLiteral(". Action: \"Sets product\""));
    appendReport(QStringLiteral("First factor contains ") + phraseAndMembers(first));
    appendReport(QStringLiteral("Second factor contains ") + phraseAndMembers(second));
    // In operationsExperiment the same set still holds the sum from showSum, so it is emptied
    // before the intersection is formed.
    Omniums::emptyOmnium(result);
    Omniums::OmniumInterSection(first, second, result);
    appendReport(QStringLiteral("Product contains ") + phraseAndMembers(result));
}

void comparisonExperiment() {
    const std::uint16_t action = raiseActionCounter();
    TarrSet first(rangeTop + 2u), second(rangeTop + 1u);
    Omniums::emptyOmnium(first);
    Omniums::emptyOmnium(second);
    for (const std::uint32_t n : {0u, 1u, 2u, 3u, 4u, 5u, 14u})
        Omniums::IncludeToOmnium(first, n);
    for (const std::uint32_t n : {0u, 1u, 2u, 3u, 4u, 5u, 14u})
        Omniums::IncludeToOmnium(second, n);
    // Index rangeTop + 1 is the last byte of first and lies just past the end of second. 11 is 8 +
    // 2 + 1, so bits 0, 1 and 3 are set.
    first[rangeTop + 1u] = 11; // three members beyond the common bytes

    appendReport(reportSeparator(u" "));
    const QString firstText = constructorText(first);
    const QString secondText = constructorText(second);
    appendReport(QString::number(action) +
                 QStringLiteral(". A two sets partialy overlaping were generated, i.e.\r\n") +
                 firstText + QStringLiteral(" and ") + secondText + u'.');
    appendReport(QStringLiteral("Set ") + firstText + QStringLiteral(" contains numbers: ") +
                 membersText(first));
    appendReport(QStringLiteral("Set ") + secondText + QStringLiteral(" contains numbers: ") +
                 membersText(second));
    // The numbers 0 to 5 add up to 63 in the first byte, and 14 is bit 6 of the second, 64. If
    // byteText throws, the entries above are already in the report.
    appendReport(QStringLiteral("\r\nOmnium form of the 1-th set, i.e. ") + firstText +
                 QStringLiteral(", is:    (") + byteText(first) + u')');
    appendReport(QStringLiteral("Omnium form of the 2-nd set, i.e. ") + secondText +
                 QStringLiteral(", is:    (") + byteText(second) + u')');
    appendReport(QStringLiteral("\r\nComparation results:"));
    appendReport(Omniums::OmniumsEqual(first, second) ? QStringLiteral("1") : QStringLiteral("0"));
    appendReport(reportSeparator());
}
