// The report view and the long fields as a person meets them: the end of a long report line is
// painted whole and reached by the keys, undo takes back only the person's own typing, and a
// selection made by keys reaches the primary selection.
#include "OneLine.h"
#include "ReportArea.h"
#include "window.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

namespace {

QPlainTextEdit* memo() {
    return Form1->Memo1;
}

/// The sandbox's report of `0,2000000`, as the user asks for it: the last line, its byte form
/// "(1, 0, 0, ..., 0, 1)", is some 750,000 characters long.
void reportALongLine() {
    clickInto(Form1->Edit2);
    QTest::keyClicks(Form1->Edit2, "0,2000000");
    pressEnter(Form1->Edit2);
    QCoreApplication::processEvents();
}

/// The text of the last screen line of the report's last line.
QString lastScreenLine() {
    const QTextBlock last = memo()->document()->lastBlock();
    const std::vector<int> starts = qobject_cast<ReportMemo*>(memo())->screenLineStarts(last);
    return last.text().mid(starts.back());
}

/// Whether the viewport, as painted now, shows line whole in one of its rows: the line drawn
/// alone as the view draws a screen line of a long line (the cursor's column after it left out).
bool paintsWhole(const QString& line) {
    QWidget* viewport = memo()->viewport();
    const QImage shot = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QFont font = memo()->document()->defaultFont();
    font.setKerning(false);
    const auto layout = layOutOneLine(line, font, viewport, memo()->document()->defaultTextOption(),
                                      true, QPointF(memo()->document()->documentMargin(), 0));
    const QTextLine row = layout->lineAt(0);
    QImage strip(shot.width(), qCeil(row.height()), QImage::Format_RGB32);
    strip.fill(memo()->palette().color(QPalette::Base));
    {
        QPainter painter(&strip);
        painter.setPen(memo()->palette().color(QPalette::Text));
        layout->draw(&painter, QPointF());
    }
    const int columns = qFloor(row.x() + row.naturalTextWidth()) - 1;
    const auto rowsMatch = [&](int top) {
        for (int y = 0; y < strip.height(); ++y) {
            const auto* shown = reinterpret_cast<const QRgb*>(shot.constScanLine(top + y));
            const auto* drawn = reinterpret_cast<const QRgb*>(strip.constScanLine(y));
            if (!std::equal(drawn, drawn + columns, shown))
                return false;
        }
        return true;
    };
    for (int top = 0; top + strip.height() <= shot.height(); ++top)
        if (rowsMatch(top))
            return true;
    return false;
}

/// Opens the report's context menu as a right click does and chooses Undo where it is enabled;
/// returns whether it was.
bool undoFromTheContextMenu() {
    const QPoint at(20, 20);
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, memo()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(memo()->viewport(), &rightClick);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    EXPECT_NE(menu, nullptr);
    QAction* undo = menu ? menu->findChild<QAction*>(QStringLiteral("edit-undo")) : nullptr;
    EXPECT_NE(undo, nullptr);
    if (!undo)
        return false;
    const bool enabled = undo->isEnabled();
    if (enabled)
        menu->setActiveAction(undo);
    QTest::keyClick(menu, enabled ? Qt::Key_Return : Qt::Key_Escape);
    QCoreApplication::processEvents();
    return enabled;
}

} // namespace

// Also on the real X server, with the other OnScreen tests.
using OnScreenReport = BenchTest;

TEST_F(OnScreenReport, CtrlEndShowsTheLastScreenLineOfALongLineWhole) {
    reportALongLine();
    const QString last = lastScreenLine();
    ASSERT_TRUE(last.endsWith(QStringLiteral(", 0, 1)"))) << last.toStdString();
    EXPECT_TRUE(paintsWhole(last)) << "after the append";

    // From the top of the report and back with the keys (leaving Edit2 reports once more).
    clickInto(memo());
    QTest::keyClick(memo(), Qt::Key_Home, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(memo()->verticalScrollBar()->value(), 0);
    EXPECT_FALSE(paintsWhole(last));
    QTest::keyClick(memo(), Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(memo()->textCursor().position(), memo()->document()->characterCount() - 1);
    EXPECT_TRUE(paintsWhole(lastScreenLine())) << "after Ctrl+End";

    // End on the screen line before the last, then Down, then End.
    QTest::keyClick(memo(), Qt::Key_Up);
    QTest::keyClick(memo(), Qt::Key_End);
    QTest::keyClick(memo(), Qt::Key_Down);
    QTest::keyClick(memo(), Qt::Key_End);
    QCoreApplication::processEvents();
    EXPECT_EQ(memo()->textCursor().position(), memo()->document()->characterCount() - 1);
    EXPECT_TRUE(paintsWhole(lastScreenLine())) << "after End";
}

TEST_F(OnScreenReport, UndoTakesBackNoEntryThatTheProgramAppended) {
    typeInto(Form1->Edit1, "5");
    QTest::mouseClick(Form1->Button2, Qt::LeftButton);
    const QString report = memo()->toPlainText();
    ASSERT_TRUE(report.endsWith(QStringLiteral("Set constructor: [5]")));

    // Right after an append: neither Ctrl+Z nor the menu's Undo changes the report.
    clickInto(memo());
    QTest::keyClick(memo(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(memo(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo()->toPlainText(), report);
    EXPECT_FALSE(undoFromTheContextMenu());
    EXPECT_EQ(memo()->toPlainText(), report);

    // The user's own typing is theirs to undo.
    QTest::keyClick(memo(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(memo(), " note");
    EXPECT_EQ(memo()->toPlainText(), report + " note");
    QTest::keyClick(memo(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo()->toPlainText(), report);
    QTest::keyClicks(memo(), " note");
    EXPECT_TRUE(undoFromTheContextMenu());
    EXPECT_EQ(memo()->toPlainText(), report);

    // Typing, then an append: the entry stays, and so does the typing before it.
    QTest::keyClicks(memo(), " note");
    QTest::mouseClick(Form1->Button4, Qt::LeftButton);
    const QString appended = memo()->toPlainText();
    ASSERT_TRUE(appended.startsWith(report + " note\n"));
    ASSERT_TRUE(appended.endsWith(QStringLiteral("Set constructor: []")));
    clickInto(memo());
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(memo(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo()->toPlainText(), appended);
    EXPECT_FALSE(undoFromTheContextMenu());
    EXPECT_EQ(memo()->toPlainText(), appended);
}

// On a system with a primary selection (X11), a selection made by keys is offered there, in
// the long fields and in the report, as the toolkit's own fields do.
using OnScreenPrimarySelection = BenchTest;

TEST_F(OnScreenPrimarySelection, TakesWhatShiftAndTheCursorKeysSelect) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        GTEST_SKIP() << "no primary selection on this platform";

    clickInto(Form1->Edit2);
    QTest::keyClicks(Form1->Edit2, "[1..3,10]");
    clipboard->setText(QStringLiteral("older"), QClipboard::Selection);
    QTest::keyClick(Form1->Edit2, Qt::Key_Home);
    QTest::keyClick(Form1->Edit2, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(clipboard->text(QClipboard::Selection), "[1..3,10]");
    QTest::keyClick(Form1->Edit2, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(clipboard->text(QClipboard::Selection), "[1..3,10");

    // In the report: a short line (the toolkit's) and a long line (the view's own).
    pressEnter(Form1->Edit2);
    reportALongLine();
    clickInto(memo());
    QTest::keyClick(memo(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(memo(), Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(clipboard->text(QClipboard::Selection), lastScreenLine());
    QTest::keyClick(memo(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(memo(), Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(clipboard->text(QClipboard::Selection), "Tests results");
}
