// The report area as the user sees it after large reports: it follows the end of the report
// unless the user scrolled away from it, and a line without blanks is wrapped within the view
// with its text unchanged.
#include "ReportAppend.h"
#include "window.h"

#include <QScrollBar>
#include <QTextLayout>

namespace {

QScrollBar* reportBar() {
    return Form1->Memo1->verticalScrollBar();
}

/// The block shown at a height of the report area's viewport.
QTextBlock blockShownAt(int y) {
    return Form1->Memo1->cursorForPosition(QPoint(10, y)).block();
}

QTextBlock lastBlockShown() {
    return blockShownAt(Form1->Memo1->viewport()->height() - 3);
}

void applyRange(const QString& top) {
    typeInto(Form1->Edit6, top);
    pressEnter(Form1->Edit6);
}

} // namespace

using ReportArea = BenchTest;

TEST_F(ReportArea, FollowsTheEndAfterEachActionUnlessTheUserScrolledAway) {
    applyRange("8183");
    QTest::mouseClick(Form1->Button1, Qt::LeftButton); // some 3 million characters
    QCoreApplication::processEvents();
    ASSERT_GT(reportBar()->maximum(), 0);
    EXPECT_EQ(reportBar()->value(), reportBar()->maximum());
    EXPECT_EQ(lastBlockShown(), Form1->Memo1->document()->lastBlock());

    // Scrolled to the top, the view stays there while a report is appended.
    reportBar()->setValue(0);
    QTest::mouseClick(Form1->Button4, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(reportBar()->value(), 0);
    EXPECT_EQ(blockShownAt(3).blockNumber(), 0);
    EXPECT_EQ(memoLines().mid(memoLines().size() - 2),
              QStringList({"5. EmptySet; Set contains 0 elements", "Set constructor: []"}));

    // Back at the end, it follows the end again.
    reportBar()->setValue(reportBar()->maximum());
    QTest::mouseClick(Form1->Button4, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(reportBar()->value(), reportBar()->maximum());
    EXPECT_EQ(lastBlockShown(), Form1->Memo1->document()->lastBlock());
    EXPECT_EQ(memoLines().last(), "Set constructor: []");
}

TEST_F(ReportArea, WrapsALineWithoutBlanksWithinTheViewAndKeepsItsText) {
    // 8192 bytes of 85: the set constructor [0,2,4,...,65534] without a blank, 191,000
    // characters, on the last line of the report.
    QStringList values;
    QStringList members;
    for (int n = 0; n < 8192; ++n)
        values << "85";
    for (int n = 0; n < 65536; n += 2)
        members << QString::number(n);
    Form1->Edit5->setText("(" + values.join(", ") + ")");
    pressEnter(Form1->Edit5);
    QCoreApplication::processEvents();
    Form1->repaint();

    const QString constructor = "The set constructor is: [" + members.join(",") + "]";
    EXPECT_EQ(memoLines().last(), constructor);
    EXPECT_TRUE(Form1->Memo1->toPlainText().endsWith("\n" + constructor));

    const QTextBlock last = Form1->Memo1->document()->lastBlock();
    const QTextLayout* layout = last.layout();
    ASSERT_GT(layout->lineCount(), 100);
    qsizetype covered = 0;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        EXPECT_LE(line.naturalTextWidth(), Form1->Memo1->viewport()->width()) << "line " << i;
        EXPECT_EQ(line.textStart(), covered) << "line " << i;
        covered += line.textLength();
    }
    EXPECT_EQ(covered, constructor.size());
    EXPECT_EQ(last.lineCount(), layout->lineCount());
    EXPECT_EQ(lastBlockShown(), last);
}

TEST_F(ReportArea, ALineWithoutBlanksStaysBrokenAnywhereWhenTypedInto) {
    QString line;
    for (int n = 0; line.size() < 30'000; ++n)
        line += QString::number(n) + u',';
    appendReport(line);
    QCoreApplication::processEvents();
    Form1->repaint();
    QPlainTextEdit* memo = Form1->Memo1;
    memo->setFocus();
    QTextCursor cursor(memo->document()->lastBlock());
    cursor.setPosition(cursor.position() + 1000);
    memo->setTextCursor(cursor);

    QTest::keyClicks(memo, "x");
    QCoreApplication::processEvents();
    Form1->repaint();

    const QTextBlock last = memo->document()->lastBlock();
    EXPECT_EQ(last.text(), QString(line).insert(1000, u'x'));
    const QTextLayout* layout = last.layout();
    EXPECT_EQ(layout->textOption().wrapMode(), QTextOption::WrapAnywhere);
    ASSERT_GT(layout->lineCount(), 10);
    EXPECT_EQ(last.lineCount(), layout->lineCount());
    for (int i = 0; i < layout->lineCount(); ++i)
        EXPECT_LE(layout->lineAt(i).naturalTextWidth(), memo->viewport()->width()) << "line " << i;
}
