// A line of the report area longer than the toolkit can lay out whole: the view breaks it into
// screen lines itself, and the mouse, the cursor keys, copying and typing work inside it on the
// exact text.
#include "ReportAppend.h"
#include "ReportArea.h"
#include "window.h"

#include <QClipboard>
#include <QScrollBar>
#include <QTextLayout>

namespace {

/// "first first+1 ... ": count numbers, every stretch unlike its neighbours.
QString numbersFrom(int first, int count) {
    QString text;
    for (int n = first; n < first + count; ++n)
        text += QString::number(n) + u' ';
    return text;
}

/// 2.9 million characters.
QString longEntry() {
    return numbersFrom(0, 450'000);
}

class ReportLongLine : public BenchTest {
protected:
    void SetUp() override {
        BenchTest::SetUp();
        entry = longEntry();
        appendReport(entry);
        appendReport("after");
        QCoreApplication::processEvents();
        memo()->repaint();
        block = memo()->document()->lastBlock().previous();
        ASSERT_EQ(block.text().size(), entry.size());
    }

    static QPlainTextEdit* memo() { return Form1->Memo1; }

    /// Shows the long line's screen line number line at the top of the view.
    void showLine(int line) {
        memo()->verticalScrollBar()->setValue(block.firstLineNumber() + line);
        QCoreApplication::processEvents();
        memo()->repaint();
    }

    /// The text of the document from position from to position to.
    static QString slice(int from, int to) { return memo()->toPlainText().mid(from, to - from); }

    QPoint pointInTopLine(int x) const {
        const int lineHeight = QFontMetrics(memo()->font()).height();
        return {x, lineHeight / 2 + 1};
    }

    /// Double-clicks the third pixel of the top screen line, which selects the number that
    /// the line starts with; returns that number as the view read it from the line's text.
    QString doubleClickTopLine() {
        QTest::mouseDClick(memo()->viewport(), Qt::LeftButton, Qt::NoModifier, pointInTopLine(3));
        return memo()->textCursor().selectedText();
    }

    QString entry;
    QTextBlock block;
};

TEST_F(ReportLongLine, IsBrokenIntoScreenLinesWithoutTheToolkitsLayoutAndKeepsItsText) {
    EXPECT_EQ(block.layout()->lineCount(), 0); // never laid out whole
    const int width = memo()->viewport()->width();
    // Some 2.9 million characters at a few pixels each, on lines of the view's width.
    EXPECT_GT(block.lineCount(), entry.size() * 2 / width);
    EXPECT_LT(block.lineCount(), entry.size() * 8 / width);
    EXPECT_EQ(memoLines().mid(memoLines().size() - 2), (QStringList{entry, "after"}));

    // The view scrolls into the middle of it and to its end.
    showLine(block.lineCount() / 2);
    EXPECT_EQ(memo()->verticalScrollBar()->value(),
              block.firstLineNumber() + block.lineCount() / 2);
    QScrollBar* bar = memo()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    memo()->repaint();
    EXPECT_EQ(memoLines().last(), "after");
}

TEST_F(ReportLongLine, TheMouseSelectsInsideItAndCopyGivesTheExactSlice) {
    const int line = block.lineCount() / 2;
    showLine(line);
    memo()->setFocus();

    QTest::mouseClick(memo()->viewport(), Qt::LeftButton, Qt::NoModifier, pointInTopLine(1));
    const int lineStart = memo()->textCursor().position();
    EXPECT_GT(lineStart, block.position() + entry.size() / 3);
    EXPECT_LT(lineStart, block.position() + entry.size() * 2 / 3);
    // A screen line starts after a blank.
    EXPECT_EQ(memo()->toPlainText().at(lineStart - 1), u' ');

    QTest::mouseClick(memo()->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      pointInTopLine(memo()->viewport()->width() / 2));
    QTextCursor selected = memo()->textCursor();
    EXPECT_EQ(selected.anchor(), lineStart);
    EXPECT_GT(selected.position(), lineStart + 20);
    QTest::keyClick(memo(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), slice(lineStart, selected.position()));

    // A double click selects the number under the pointer.
    QTest::mouseDClick(memo()->viewport(), Qt::LeftButton, Qt::NoModifier, pointInTopLine(3));
    selected = memo()->textCursor();
    const QString word = selected.selectedText();
    EXPECT_EQ(selected.selectionStart(), lineStart);
    EXPECT_EQ(word, slice(selected.selectionStart(), selected.selectionEnd()));
    EXPECT_EQ(QString::number(word.toInt()), word); // the whole number, nothing around it
}

TEST_F(ReportLongLine, CursorKeysMoveByCharacterAndScreenLineAndTypingEditsOnlyThere) {
    const int line = block.lineCount() / 2;
    showLine(line);
    memo()->setFocus();
    QTest::mouseClick(memo()->viewport(), Qt::LeftButton, Qt::NoModifier, pointInTopLine(1));
    const int lineStart = memo()->textCursor().position();

    // End and Home stay within the screen line; Shift+End selects the rest of it.
    QTest::keyClick(memo(), Qt::Key_End);
    const int lineEnd = memo()->textCursor().position();
    EXPECT_GT(lineEnd, lineStart + 20);
    EXPECT_LT(lineEnd, lineStart + memo()->viewport()->width());
    QTest::keyClick(memo(), Qt::Key_Home);
    EXPECT_EQ(memo()->textCursor().position(), lineStart);
    QTest::keyClick(memo(), Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(memo()->textCursor().selectedText(), slice(lineStart, lineEnd));

    // Down goes to the next screen line, Up back to this one; Right and Left by one.
    QTest::keyClick(memo(), Qt::Key_Home);
    QTest::keyClick(memo(), Qt::Key_Down);
    const int below = memo()->textCursor().position();
    EXPECT_GT(below, lineEnd);
    EXPECT_LT(below, lineEnd + 10);
    QTest::keyClick(memo(), Qt::Key_Up);
    EXPECT_EQ(memo()->textCursor().position(), lineStart);
    QTest::keyClick(memo(), Qt::Key_Right);
    QTest::keyClick(memo(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(memo()->textCursor().selectedText(), slice(lineStart + 1, lineStart + 2));
    QTest::keyClick(memo(), Qt::Key_Left);
    EXPECT_EQ(memo()->textCursor().position(), lineStart + 1);

    // Typing, Backspace and Delete change the line only at the cursor.
    const QString before = memo()->toPlainText();
    QTest::keyClicks(memo(), "xy");
    QTest::keyClick(memo(), Qt::Key_Backspace);
    QTest::keyClick(memo(), Qt::Key_Delete);
    QString expected = before;
    expected.insert(lineStart + 1, u'x');
    expected.remove(lineStart + 2, 1);
    EXPECT_EQ(memo()->toPlainText(), expected);
    EXPECT_EQ(memo()->textCursor().position(), lineStart + 2);
    EXPECT_EQ(block.layout()->lineCount(), 0);
}

TEST_F(ReportLongLine, EachLongLineOfOneEntryReadsItsOwnText) {
    // The line breaks that start a new line, between long lines of numbers of different
    // lengths: a line read at a wrong offset shows numbers cut or from another line.
    const QString first = numbersFrom(1'000'000, 40'000);
    const QString second = numbersFrom(20'000'000, 40'000);
    const QString third = numbersFrom(300'000'000, 30'000);
    const QString fourth = numbersFrom(10'000, 50'000);
    appendReport(first + "\r\nshort\n" + second + u'\r' + third + QChar::ParagraphSeparator +
                 fourth);
    QCoreApplication::processEvents();
    memo()->setFocus();

    QTextBlock line = memo()->document()->lastBlock();
    const QStringList expected{first, "short", second, third, fourth};
    for (qsizetype k = expected.size() - 1; k >= 0; --k, line = line.previous()) {
        SCOPED_TRACE(k);
        ASSERT_EQ(line.text(), expected[k]);
        if (expected[k].size() <= ReportMemo::longLine)
            continue;
        block = line;
        showLine(0); // the view breaks a line into screen lines once it comes into view
        showLine(block.lineCount() / 2);
        const QString word = doubleClickTopLine();
        const QTextCursor selected = memo()->textCursor();
        EXPECT_EQ(word, slice(selected.selectionStart(), selected.selectionEnd()));
        EXPECT_EQ(memo()->toPlainText().at(selected.selectionStart() - 1), u' ');
        EXPECT_EQ(memo()->toPlainText().at(selected.selectionEnd()), u' ');
        // Its number of digits tells the line it came from.
        EXPECT_EQ(word.size(), QString::number(expected[k].section(u' ', 0, 0).toInt()).size());
    }
}

TEST_F(ReportLongLine, AnEditedLongLineIsReadWithTheEdit) {
    showLine(block.lineCount() / 2);
    memo()->setFocus();
    QTest::mouseClick(memo()->viewport(), Qt::LeftButton, Qt::NoModifier, pointInTopLine(1));
    const int lineStart = memo()->textCursor().position();
    QTest::keyClick(memo(), Qt::Key_Right);
    QTest::keyClicks(memo(), "x");
    QCoreApplication::processEvents();
    memo()->repaint();

    const QString word = doubleClickTopLine();
    const QTextCursor selected = memo()->textCursor();
    EXPECT_EQ(selected.selectionStart(), lineStart);
    EXPECT_EQ(word, slice(selected.selectionStart(), selected.selectionEnd()));
    EXPECT_EQ(word.at(1), u'x');
}

} // namespace
