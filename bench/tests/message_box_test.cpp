// Messages of every length as the user meets them: a text pasted into "Numbers range" and Enter
// quote it in the box, which must fit the screen and show every character, wrapped or scrolled
// within its width; and while a box waits, the report shows what was appended before it. The
// suite runs offscreen and on the real X server (its name begins with OnScreen).
#include "ReportAppend.h"
#include "ReportArea.h"
#include "window.h"

#include <QClipboard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>

namespace {

/// Words separated by blanks, or digits and commas without a place to break, length long.
QString quotable(qsizetype length, bool breaks) {
    QString text;
    for (int n = 0; text.size() < length; ++n)
        text += breaks ? QStringLiteral("word%1 ").arg(n % 100) : QString::number(n) + u',';
    return text.left(length);
}

/// Checks that the box shows text readably: inside the screen, every line within the width of
/// what shows it, and the whole text reachable by scrolling up and down alone.
void expectReadable(QMessageBox& box, const QString& text) {
    const QRect available = box.screen()->availableGeometry();
    const QRect frame = box.frameGeometry();
    EXPECT_TRUE(available.contains(frame))
        << frame.width() << "x" << frame.height() << " at " << frame.x() << "," << frame.y();
    EXPECT_TRUE(box.text() == text);
    const int lineHeight = box.fontMetrics().height();

    if (auto* view = box.findChild<ReportMemo*>(QStringLiteral("messageText"));
        view && view->isVisible()) {
        EXPECT_TRUE(view->toPlainText() == QString(text).replace(QStringLiteral("\r\n"), "\n"));
        EXPECT_GE(view->viewport()->width(), 300);
        EXPECT_GE(view->viewport()->height(), 5 * lineHeight);
        EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
        const qreal room = view->viewport()->width() - 2 * view->document()->documentMargin();
        for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
            const std::vector<int> starts = view->screenLineStarts(block);
            const QFontMetricsF metrics(view->font());
            const QString blockText = block.text();
            for (std::size_t k = 0; k < starts.size(); ++k) {
                const int end = k + 1 < starts.size() ? starts[k + 1] : block.length() - 1;
                const QString line = blockText.mid(starts[k], end - starts[k]).trimmed();
                ASSERT_LE(metrics.horizontalAdvance(line), room + 1) << "screen line " << k;
            }
        }
        return;
    }

    const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_TRUE(label != nullptr && label->isVisible());
    // The label's lines as it wraps them: each within its width, all within its height.
    const int width = label->contentsRect().width();
    QTextLayout layout(label->text(), label->font());
    QTextOption option;
    option.setWrapMode(label->wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height += line.height();
        ASSERT_LE(line.naturalTextWidth(), width + 1)
            << "line " << line.lineNumber() << " of " << label->width() << " px";
    }
    layout.endLayout();
    EXPECT_LE(height, label->contentsRect().height() + 1);
    EXPECT_GE(width, std::min(200, label->fontMetrics().horizontalAdvance(text)));
    // The label shows whole, or scrolls up and down inside the box, never sideways.
    if (const auto* scroller = box.findChild<QScrollArea*>(QStringLiteral("messageScroller"))) {
        EXPECT_EQ(scroller->widget(), label);
        EXPECT_LE(label->width(), scroller->viewport()->width());
        EXPECT_GE(scroller->viewport()->height(), 5 * lineHeight);
    } else {
        EXPECT_TRUE(box.rect().contains(QRect(label->mapTo(&box, QPoint()), label->size())));
    }
}

class OnScreenMessages : public BenchTest {
protected:
    void SetUp() override {
        BenchTest::SetUp();
        Omniums::setMessageHandler([this](const std::u16string& text) {
            messages.push_back(QString::fromStdU16String(text));
            showMessageBox(text);
        });
    }
};

TEST_F(OnScreenMessages, AMessageOfAnyLengthWrapsOrScrollsInABoxThatFitsTheScreen) {
    const struct {
        qsizetype length;
        bool breaks;
    } cases[] = {{100, true},     {2'000, true},     {2'000, false},  {6'000, false},
                 {6'000, true},   {10'000, true},    {10'000, false}, {20'000, true},
                 {20'000, false}, {1'000'000, false}};
    const QString ending = QStringLiteral(" is not a number!");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << (c.breaks ? " with blanks" : " without"));
        const QString typed = quotable(c.length - ending.size(), c.breaks);
        QGuiApplication::clipboard()->setText(typed);
        clickInto(Form1->Edit6);
        QTest::keyClick(Form1->Edit6, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Form1->Edit6, Qt::Key_V, Qt::ControlModifier);
        int boxes = 0;
        MessageBoxCloser closer([&](QMessageBox& box) {
            ++boxes;
            expectReadable(box, typed + ending);
            return true;
        });
        pressEnter(Form1->Edit6);
        closer.stop();
        EXPECT_EQ(boxes, 1);
        EXPECT_EQ(rangeTop, 7);
        // The offscreen platform has no window manager to give the focus back.
        Form1->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    }
}

// The parser's message about a faulty list is shown twice, the second time after the action's
// first entries were appended: the report shows them while the box waits.
TEST_F(OnScreenMessages, TheReportShowsTheEntriesAppendedBeforeABoxWhileItWaits) {
    QPlainTextEdit* memo = Form1->Memo1;
    for (int i = 0; i < 40; ++i) // more than the report shows, so that it scrolls to its end
        appendReport(QStringLiteral("entry %1").arg(i));
    QCoreApplication::processEvents();

    QString lastShown;
    bool lastIsTheEnd = false;
    int boxes = 0;
    MessageBoxCloser closer([&](QMessageBox&) {
        if (++boxes == 2) {
            QScrollBar* bar = memo->verticalScrollBar();
            EXPECT_EQ(bar->value(), bar->maximum());
            const QTextBlock last =
                memo->cursorForPosition(QPoint(10, memo->viewport()->height() - 3)).block();
            lastShown = last.text();
            lastIsTheEnd = last == memo->document()->lastBlock();
        }
        return true;
    });
    clickInto(Form1->Edit2);
    QTest::keyClicks(Form1->Edit2, "[1,,2]");
    pressEnter(Form1->Edit2);
    closer.stop();
    ASSERT_EQ(boxes, 2);
    EXPECT_EQ(lastShown, " written in the omnium form is: ");
    EXPECT_TRUE(lastIsTheEnd);
}

} // namespace
