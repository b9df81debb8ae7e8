// A fresh bench starts as the program does, whatever the bench before it in the same process
// kept: one abandoned inside a handler leaves counters raised and an error held.
#include "ReportAppend.h"
#include "ReportArea.h"
#include "window.h"

#include <QScrollBar>
#include <optional>

namespace {

using Shape = std::optional<Qt::CursorShape>;

Shape overrideShape() {
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor ? Shape(cursor->shape()) : std::nullopt;
}

/// What a bench leaves behind when it ends inside a handler that has appended entries and
/// raised an error, inside the modal loop of another handler's message box.
void abandonBenchInsideAHandler() {
    currentSet = {0xFF, 0xFF};
    sandboxSet = {1, 2, 3};
    actionCounter = 41;
    rangeTop = 15;
    bench.runs = {.busy = 1, .busyCursorShown = true};
    bench.report = {.area = nullptr, .holding = 1, .pending = true, .followEnd = false};
    bench.held = {.notifyDepth = 2,
                  .error = std::make_exception_ptr(Omniums::RangeError()),
                  .heldAtDepth = 3};
}

} // namespace

class FreshBench : public BenchTest {
protected:
    void SetUp() override {
        abandonBenchInsideAHandler();
        // From before the application exists: a held error would show at its first event.
        original = Omniums::setMessageHandler([this](const std::u16string& text) {
            messages.push_back(QString::fromStdU16String(text));
        });
        BenchTest::SetUp();
        QObject::connect(Form1->Memo1, &QPlainTextEdit::textChanged, Form1->Memo1,
                         [this] { atAppends.push_back(overrideShape()); });
    }

    void TearDown() override {
        BenchTest::TearDown();
        Omniums::setMessageHandler(original);
    }

    std::vector<Shape> atAppends;

private:
    Omniums::MessageHandler original;
};

TEST_F(FreshBench, StartsAsTheProgramDoesWhateverTheLastBenchKept) {
    EXPECT_EQ(Form1->Edit6->text(), "7");
    EXPECT_EQ(Form1->Label4->text(), expectedCapacityText(8));
    EXPECT_EQ(memoLines(), QStringList{"Tests results"});

    // Outside any handler an entry is laid out at once.
    const QScrollBar* bar = Form1->Memo1->verticalScrollBar();
    for (int i = 0; i < 60; ++i)
        appendReport(QString::number(i));
    EXPECT_GT(bar->maximum(), 0);
    atAppends.clear();

    typeInto(Form1->Edit1, "5");
    QTest::mouseClick(Form1->Button2, Qt::LeftButton);
    EXPECT_EQ(linesAfter(61), QStringList({"", "1. Action: \"Include\"",
                                           "Set contains 1 element: 5", "Set constructor: [5]"}));
    EXPECT_EQ(currentSet, Omniums::TarrSet{0x20});
    // The busy cursor is up while the handler appends and down after it, and the view, laid out
    // when the handler ends, follows the end.
    ASSERT_FALSE(atAppends.empty());
    EXPECT_EQ(atAppends, std::vector<Shape>(atAppends.size(), Qt::WaitCursor));
    EXPECT_EQ(overrideShape(), std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(
        Form1->Memo1->cursorForPosition(QPoint(10, Form1->Memo1->viewport()->height() - 3)).block(),
        Form1->Memo1->document()->lastBlock());

    // No error of the abandoned bench was shown.
    EXPECT_TRUE(messages.empty());
}

// Before the window exists, and after its report area has gone, an entry has nowhere to go: it
// is dropped and nothing else changes (the area used to be dereferenced unchecked).
TEST(ReportWithoutAWindow, DropsEntriesInsideAndOutsideHandlers) {
    startFreshBench();
    ASSERT_EQ(bench.report.area, nullptr);
    const QString longEntry(ReportMemo::longLine + 10, u'7');
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "inside a handler" : "outside any handler");
        if (held)
            holdReportLayout();
        appendReport(QStringLiteral("entry"));
        appendReport(longEntry + QStringLiteral("\r\nshort"));
        if (held)
            releaseReportLayout();
        catchUpReport();
        EXPECT_EQ(bench.report.holding, 0);
        EXPECT_FALSE(bench.report.pending);
    }
}

using ReportAreaGone = BenchTest;

TEST_F(ReportAreaGone, DropsEntriesAndTheWindowsReportKeepsItsOwn) {
    const QStringList before = memoLines();
    {
        ReportMemo area;
        setReportArea(&area);
        appendReport(QStringLiteral("into the other area"));
        EXPECT_EQ(area.toPlainText(), QStringLiteral("into the other area"));
    }
    EXPECT_EQ(bench.report.area, nullptr);
    appendReport(QStringLiteral("after the area"));
    EXPECT_FALSE(bench.report.pending);
    EXPECT_EQ(memoLines(), before);
}
