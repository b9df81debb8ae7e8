// Edits of tens of millions of characters in a field and in a report line stay within a stated
// bound of memory: each runs in a child process whose address space may grow by that much only,
// and must then be done, with nothing refused as "Out of memory".
#include "LongLineEdit.h"
#include "ReportAppend.h"
#include "child_process.h"
#include "window.h"

#include <QClipboard>

namespace {

using child_process::expectInChild;
using child_process::limitGrowthTo;
using child_process::MiB;

constexpr qsizetype characters = 30'000'000; // 60 MB of text

// What one removal, paste, undo or redo of all those characters may add to the address space
// of a field: one copy of the text moved, kept for undo or made for the new text, and the check
// that weighs an edit first (twice the text), with room to spare. The toolkit's own way, an undo
// record per character, would take some 720 MB.
constexpr std::size_t fieldBound = 160 * MiB;
// In a report line, one more: the toolkit's text cursor, put back into the line by undo, analyses
// the whole line once (a copy of it and a few bytes a character while it works).
constexpr std::size_t reportBound = 200 * MiB;

// Under AddressSanitizer freed memory waits in a quarantine (at most 256 MiB) before it is used
// again, so that late uses are caught: that comes on top of what an edit itself may take.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t quarantine = 256 * MiB;
#else
constexpr std::size_t quarantine = 0;
#endif

/// "0123456789" over and over, length characters.
QString digits(qsizetype length) {
    return QString(QStringLiteral("0123456789")).repeated(length / 10);
}

/// The messages that the field's edits show, "Out of memory" among them.
class LongEditMemory : public BenchTest {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        BenchTest::SetUp();
    }

    /// Runs a key on control with the address space allowed to grow by bound only.
    void keyWithin(std::size_t bound, QWidget* control, Qt::Key key,
                   Qt::KeyboardModifiers modifiers = {}) {
        limitGrowthTo(bound + quarantine);
        QTest::keyClick(control, key, modifiers);
        limitGrowthTo(64 * child_process::GiB); // the test's own checks
        EXPECT_EQ(messages, std::vector<QString>{});
    }
};

TEST_F(LongEditMemory, RemovingPastingAndTakingBackTensOfMillionsOfCharactersInAField) {
    expectInChild([this] {
        QLineEdit* field = Form1->Edit3;
        clickInto(field);
        field->setText(digits(characters)); // the field holds the only copy
        field->setCursorPosition(10);

        // Shift+End and Delete: all but the first ten characters go.
        QTest::keyClick(field, Qt::Key_End, Qt::ShiftModifier);
        keyWithin(fieldBound, field, Qt::Key_Delete);
        EXPECT_EQ(field->text(), QStringLiteral("0123456789"));
        keyWithin(fieldBound, field, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(field->text().size(), characters);
        EXPECT_TRUE(field->text().endsWith(QStringLiteral("0123456789")));
        keyWithin(fieldBound, field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(field->text().size(), 10);

        // The same characters pasted back, taken back and pasted again.
        QGuiApplication::clipboard()->setText(digits(characters - 10));
        field->setCursorPosition(10);
        keyWithin(fieldBound, field, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(field->text().size(), characters);
        keyWithin(fieldBound, field, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(field->text(), QStringLiteral("0123456789"));
        keyWithin(fieldBound, field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(field->text().size(), characters);
        EXPECT_EQ(field->text().mid(characters - 20, 20), digits(20));
    });
}

TEST_F(LongEditMemory, RemovingAndTakingBackTensOfMillionsOfCharactersInAReportLine) {
    expectInChild([this] {
        appendReport(digits(characters)); // the line reads its text from the entry
        QCoreApplication::processEvents();
        QPlainTextEdit* memo = Form1->Memo1;
        const int lineStart = memo->document()->lastBlock().position();
        clickInto(memo);
        QTextCursor cursor = memo->textCursor();
        cursor.setPosition(lineStart + 10);
        memo->setTextCursor(cursor);

        keyWithin(reportBound, memo, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        keyWithin(reportBound, memo, Qt::Key_Delete);
        EXPECT_EQ(memo->document()->lastBlock().text(), QStringLiteral("0123456789"));
        memo->viewport()->repaint();
        keyWithin(reportBound, memo, Qt::Key_Z, Qt::ControlModifier);
        memo->viewport()->repaint();
        EXPECT_EQ(memo->document()->lastBlock().length() - 1, characters);
        // Long again, the line keeps none of the toolkit's lines from when it was short: asked
        // about them, the toolkit would shape the whole line, which took 5 s and 1 GB, and, held
        // to the bound, gives up quietly.
        EXPECT_EQ(memo->document()->lastBlock().layout()->lineCount(), 0);
        keyWithin(reportBound, memo, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        memo->viewport()->repaint();
        EXPECT_EQ(memo->document()->lastBlock().text(), QStringLiteral("0123456789"));
    });
}

} // namespace
