// Constructor texts whose set or texts do not fit into the memory: the action fails with
// std::bad_alloc before it allocates, the top-level display shows "Out of memory", and the window
// goes on. Each case runs in a child process whose address space may grow by a fixed amount; the
// long texts at the field limits run in the process itself.
#include "child_process.h"
#include "window.h"

#include <QClipboard>

using Omniums::TarrSet;

namespace {

using child_process::expectInChild;
using child_process::limitGrowthTo;
using child_process::MiB;
using Fields = SandboxFields;

Fields fields() {
    return sandboxFields();
}

/// Enter in Edit2 with the given text, the text put in at once.
void enterConstructor(const QString& text) {
    if (QApplication::focusWidget() != Form1->Edit2)
        clickInto(Form1->Edit2);
    Form1->Edit2->setText(text);
    pressEnter(Form1->Edit2);
}

class SandboxMemory : public BenchTest {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        BenchTest::SetUp();
    }
};

/// After a failed action: a small constructor is shown as usual.
void expectTheWindowGoesOn(std::vector<QString>& messages) {
    sandboxSet = TarrSet{}; // the memory of the large set back
    messages.clear();
    enterConstructor("[1,3]");
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(fields(), (Fields{"[1,3]", "1,3", "[1,3]", "(10)"}));
}

TEST_F(SandboxMemory, AMemberListBeyondTheMemoryIsShownAsOutOfMemoryAndTheWindowGoesOn) {
    // 2147483640 members: a member list of some 47 GB, refused before it is allocated. The set
    // itself, 268435455 bytes, fits and is kept, as an error after the parser keeps it.
    expectInChild([this] {
        const Fields before = fields();
        const QStringList report = memoLines();
        limitGrowthTo(1536 * MiB);
        enterConstructor("[0..2147483639]");

        EXPECT_EQ(messages, std::vector<QString>{"Out of memory"});
        EXPECT_EQ(actionCounter, 1);
        ASSERT_EQ(sandboxSet.size(), 268435455u);
        EXPECT_EQ(sandboxSet.back(), 0xFF);
        EXPECT_EQ(fields(), (Fields{"[0..2147483639]", before.edit3, before.edit4, before.edit5}));
        EXPECT_EQ(memoLines(), report);
        expectTheWindowGoesOn(messages);
    });
}

TEST_F(SandboxMemory, AByteFormBeyondTheMemoryIsShownAsOutOfMemoryAndTheWindowGoesOn) {
    // One member, 2147483639: the byte form of its 268435455 bytes has some 805 million
    // characters, 1.6 GB. The steps before it stay done.
    expectInChild([this] {
        const qsizetype before = memoLines().size();
        limitGrowthTo(1536 * MiB);
        enterConstructor("[2147483639]");

        EXPECT_EQ(messages, std::vector<QString>{"Out of memory"});
        EXPECT_EQ(fields(), (Fields{"[2147483639]", "2147483639", "[2147483639]", ""}));
        EXPECT_EQ(sandboxSet.size(), 268435455u);
        EXPECT_EQ(linesAfter(before),
                  (QStringList{"", QString(59, u'-'), "1. On the basis of a set constructor ",
                               "[2147483639]", "was created a set ", "2147483639",
                               " written in the omnium form is: ", "Card set=1"}));
        expectTheWindowGoesOn(messages);
    });
}

TEST_F(SandboxMemory, AByteFormTooLargeForTheReportIsShownAsOutOfMemoryAndTheReportKeepsAll) {
    // Members 0 and 400000000: a byte form of 150 million characters, 300 MB, which fits, but
    // not twice more for the report's copy of it.
    expectInChild([this] {
        const qsizetype before = memoLines().size();
        const QString byteForm = "(1" + QString(", 0").repeated(49'999'999) + ", 1)";
        limitGrowthTo(800 * MiB);
        enterConstructor("[0,400000000]");

        EXPECT_EQ(messages, std::vector<QString>{"Out of memory"});
        EXPECT_EQ(fields(), (Fields{"[0,400000000]", "0,400000000", "[0,400000000]", byteForm}));
        EXPECT_EQ(linesAfter(before),
                  (QStringList{"", QString(59, u'-'), "1. On the basis of a set constructor ",
                               "[0,400000000]", "was created a set ", "0, 400000000",
                               " written in the omnium form is: ", "Card set=2"}));
        expectTheWindowGoesOn(messages);
    });
}

TEST_F(SandboxMemory, ACopyOrAnEditOfAFieldBeyondTheMemoryIsShownAsOutOfMemory) {
    // A field of 50 million characters, 100 MB: its copy for the clipboard and the copy that an
    // edit makes of it do not fit into 150 MB more.
    expectInChild([this] {
        const QString text = QString("0123456789").repeated(5'000'000);
        clickInto(Form1->Edit3);
        Form1->Edit3->setText(text);
        QGuiApplication::clipboard()->setText("before");
        const QStringList report = memoLines();
        limitGrowthTo(150 * MiB);

        Form1->Edit3->selectAll();
        QTest::keyClick(Form1->Edit3, Qt::Key_C, Qt::ControlModifier);
        Form1->Edit3->setCursorPosition(10);
        QTest::keyClick(Form1->Edit3, Qt::Key_5);

        EXPECT_EQ(messages, (std::vector<QString>{"Out of memory", "Out of memory"}));
        EXPECT_EQ(Form1->Edit3->text(), text);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
        EXPECT_EQ(memoLines(), report);
        expectTheWindowGoesOn(messages);
    });
}

// A text of 65535 characters whose mistyped range mark the parser corrects: the corrected text
// would be one character too long, which is the range error, and nothing else changes.
TEST_F(BenchTest, ACorrectionBeyondTheLongestConstructorIsARangeError) {
    enterConstructor("[1,3]");
    const Fields before = fields();
    const QStringList report = memoLines();
    const QString typed = "1.5," + QString("1,").repeated(32765) + "1";
    ASSERT_EQ(typed.size(), 65535);
    messages.clear();
    enterConstructor(typed);

    EXPECT_EQ(messages, std::vector<QString>{"Range check error"});
    EXPECT_EQ(fields(), (Fields{typed, before.edit3, before.edit4, before.edit5}));
    EXPECT_EQ(memoLines(), report);
    EXPECT_EQ(sandboxSet, TarrSet{10});
}

} // namespace
