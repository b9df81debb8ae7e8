// The window at a size that once crashed it: a constructor whose byte form has 75 million
// characters, typed into Edit2 and entered, then painted. Labelled "large": it takes seconds
// and some hundreds of megabytes.
#include "ByteForm.h"
#include "LongLineEdit.h"
#include "window.h"

#include <QScrollBar>
#include <cstdio>
#include <sys/resource.h>

using Omniums::TarrSet;

namespace {

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

TEST_F(BenchTest, AConstructorWithA75MillionCharacterByteFormIsShownWhole) {
    clickInto(Form1->Edit2);
    QTest::keyClicks(Form1->Edit2, "0,200000000");
    const qsizetype before = memoLines().size();
    const long peakBefore = peakKilobytes();
    pressEnter(Form1->Edit2);
    QCoreApplication::processEvents();
    Form1->repaint();
    const long peakAfter = peakKilobytes();
    std::printf("peak resident memory: %ld MiB before the action, %ld MiB after it\n",
                peakBefore / 1024, peakAfter / 1024);
    RecordProperty("peak_rss_mib", static_cast<int>(peakAfter / 1024));

    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(actionCounter, 1);

    // The set: members 0 and 200000000, in 25,000,001 bytes.
    TarrSet expected(25'000'001);
    expected.front() = 1;
    expected.back() = 1;
    EXPECT_EQ(sandboxSet, expected);

    // What the library itself makes of the text, and the byte form written out plainly.
    std::u16string cleaned = u"0,200000000";
    TarrSet parsed;
    Omniums::OmniumConstructor(cleaned, parsed);
    const QString byteForm = "(1" + QString(", 0").repeated(24'999'999) + ", 1)";
    ASSERT_EQ(byteForm.size(), 75'000'003);
    EXPECT_EQ(sandboxFields(), (SandboxFields{"0,200000000", QString::fromStdU16String(cleaned),
                                              "[0,200000000]", byteForm}));

    EXPECT_EQ(linesAfter(before),
              (QStringList{"", QString(59, u'-'), "1. On the basis of a set constructor ",
                           "0,200000000", "was created a set ", "0, 200000000",
                           " written in the omnium form is: ", "Card set=2", byteForm}));

    // Painted: the report shows its end, and the fields paint their slices.
    QScrollBar* bar = Form1->Memo1->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_GT(Form1->Memo1->document()->lineCount(), 100'000);
    const QImage painted = Form1->grab().toImage();
    EXPECT_FALSE(painted.isNull());

    // The window goes on: a small constructor after it.
    clickInto(Form1->Edit2);
    Form1->Edit2->setText("[1,3]");
    pressEnter(Form1->Edit2);
    EXPECT_EQ(sandboxFields(), (SandboxFields{"[1,3]", "1,3", "[1,3]", "(10)"}));
    EXPECT_EQ(memoLines().last(), "(10)");
}
