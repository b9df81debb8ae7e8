// The single-line field for long texts, driven by keys and the mouse as the user drives it: it
// keeps the exact text, shows the part around the cursor, and selects, copies and edits the
// text itself, however long it is.
#include "Application.h"
#include "LongLineEdit.h"

#include <QAction>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

/// "0 1 2 ... ": every position of the text differs from its neighbours'.
QString numbered(int count) {
    QString text;
    for (int n = 0; n < count; ++n)
        text += QString::number(n) + u' ';
    return text;
}

class LongField : public ::testing::Test {
protected:
    void SetUp() override {
        application = std::make_unique<Application>(argc, argv);
        field = std::make_unique<LongLineEdit>();
        field->setObjectName(QStringLiteral("Edit5"));
        field->resize(295, 21);
        field->show();
        field->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(field.get()));
        field->setFocus();
    }

    void TearDown() override {
        field.reset();
        application.reset();
    }

    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(field.get(), k, modifiers);
    }

    /// The x coordinate in the field of the left edge of the character at position.
    int xOf(int position) {
        const int first = field->firstCharacterShown();
        const QString shown = field->text().mid(first, position - first);
        return field->textRect().x() + QFontMetrics(field->font()).horizontalAdvance(shown);
    }

    std::unique_ptr<LongLineEdit> field;

private:
    int argc = 1;
    char name[10] = "long_edit";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<Application> application;
};

TEST_F(LongField, KeepsTheExactTextAndShowsItFromWhereTheCursorIs) {
    const QString text = numbered(1'000'000); // 6.9 million characters
    field->setText(text);
    EXPECT_EQ(field->text(), text);
    EXPECT_EQ(field->objectName(), "Edit5");
    field->repaint();
    // setText leaves the cursor at the end, and the end in view.
    EXPECT_EQ(field->cursorPosition(), text.size());
    EXPECT_GT(field->firstCharacterShown(), text.size() - 100);

    // A handler's write puts the cursor at the start: the text shows from its first character.
    field->setCursorPosition(0);
    field->repaint();
    EXPECT_EQ(field->firstCharacterShown(), 0);

    key(Qt::Key_End);
    EXPECT_EQ(field->cursorPosition(), text.size());
    EXPECT_GT(field->firstCharacterShown(), text.size() - 100);
    key(Qt::Key_Home);
    EXPECT_EQ(field->cursorPosition(), 0);
    EXPECT_EQ(field->firstCharacterShown(), 0);
    EXPECT_EQ(field->text(), text);
}

TEST_F(LongField, PaintsWhatAPlainLineEditPaintsForAShortText) {
    QLineEdit plain;
    plain.resize(field->size());
    plain.setText(QStringLiteral("[8,11,17,22]"));
    plain.setCursorPosition(0);
    field->setText(plain.text());
    field->setCursorPosition(0);
    field->clearFocus();
    plain.clearFocus();
    EXPECT_EQ(field->grab().toImage(), plain.grab().toImage());
}

TEST_F(LongField, CursorKeysAndShiftSelectOnALongTextAndCopyTheExactSlice) {
    const QString text = numbered(500'000);
    field->setText(text);
    QClipboard* clipboard = QGuiApplication::clipboard();

    key(Qt::Key_Left, Qt::ShiftModifier);
    key(Qt::Key_Left, Qt::ShiftModifier);
    key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(field->selectedText(), text.right(3));
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), text.right(3));

    // Left without Shift ends the selection at its start.
    key(Qt::Key_Left);
    EXPECT_FALSE(field->hasSelectedText());
    EXPECT_EQ(field->cursorPosition(), text.size() - 3);

    // A word at a time, then everything to the start: the whole text but its last three.
    key(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(field->selectedText(), text.mid(text.size() - 7, 4)); // "4999" of "499999 "
    key(Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(field->selectedText(), text.left(text.size() - 3));
    EXPECT_EQ(field->firstCharacterShown(), 0);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), text.left(text.size() - 3));

    // Shift+End from the start selects all of it.
    key(Qt::Key_Home);
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    EXPECT_EQ(field->cursorPosition(), 2);
    key(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(field->selectedText(), text.mid(2));
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), text);
    EXPECT_EQ(field->text(), text);
}

TEST_F(LongField, TypingDeletingAndPastingInTheMiddleChangeOnlyThere) {
    const QString text = numbered(400'000);
    field->setText(text);
    const int middle = static_cast<int>(text.size() / 2);
    field->setCursorPosition(middle);
    QTest::keyClicks(field.get(), QStringLiteral("ab"));
    QString expected = text;
    expected.insert(middle, QStringLiteral("ab"));
    EXPECT_EQ(field->text(), expected);
    EXPECT_EQ(field->cursorPosition(), middle + 2);

    key(Qt::Key_Backspace);
    key(Qt::Key_Delete);
    expected.remove(middle + 1, 2);
    EXPECT_EQ(field->text(), expected);

    QGuiApplication::clipboard()->setText(QStringLiteral("[1..3]"));
    key(Qt::Key_V, Qt::ControlModifier);
    expected.insert(middle + 1, QStringLiteral("[1..3]"));
    EXPECT_EQ(field->text(), expected);

    // Ctrl+Z takes the paste back, Ctrl+Shift+Z makes it again, and five more Ctrl+Z take
    // back every edit: the text is the one set.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QString(expected).remove(middle + 1, 6));
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(field->text(), expected);
    for (int i = 0; i < 6; ++i)
        key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), text);
    EXPECT_EQ(field->cursorPosition(), middle);
    for (int i = 0; i < 6; ++i)
        key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(field->text(), expected);

    // Cut removes the selection and puts exactly it on the clipboard.
    field->setSelection(10, 25);
    key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected.mid(10, 25));
    expected.remove(10, 25);
    EXPECT_EQ(field->text(), expected);
}

// QLineEdit keeps an undo record of each character that an edit removes or inserts: a paste of
// a hundred million characters would take gigabytes. Long edits are made whole, and undone whole.
TEST_F(LongField, LongPastesAndRemovalsAreOneEditEachAndKeepNoRecordPerCharacter) {
    const QString text = numbered(100'000);
    const QString pasted = numbered(30'000);
    field->setText(text);
    field->setSelection(1000, 50'000);
    QGuiApplication::clipboard()->setText(pasted);
    key(Qt::Key_V, Qt::ControlModifier);
    QString expected = QString(text).replace(1000, 50'000, pasted);
    EXPECT_EQ(field->text(), expected);
    EXPECT_EQ(field->cursorPosition(), 1000 + pasted.size());
    EXPECT_FALSE(field->isUndoAvailable()); // the toolkit's own records

    // Typed over a long selection, Backspace on one, and the menu's Delete.
    field->setSelection(10, 5000);
    QTest::keyClicks(field.get(), QStringLiteral("q"));
    expected.replace(10, 5000, QStringLiteral("q"));
    EXPECT_EQ(field->text(), expected);
    EXPECT_EQ(field->cursorPosition(), 11);
    field->setSelection(20'000, 3000);
    key(Qt::Key_Backspace);
    expected.remove(20'000, 3000);
    EXPECT_EQ(field->text(), expected);
    field->setSelection(40'000, 2000);
    std::unique_ptr<QMenu> menu(field->createContextMenu());
    menu->findChild<QAction*>(QStringLiteral("edit-delete"))->trigger();
    expected.remove(40'000, 2000);
    EXPECT_EQ(field->text(), expected);
    EXPECT_FALSE(field->isUndoAvailable());

    // Each is taken back whole, and made again.
    for (int i = 0; i < 4; ++i)
        key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), text);
    EXPECT_EQ(field->cursorPosition(), 1000 + 50'000);
    for (int i = 0; i < 4; ++i)
        key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(field->text(), expected);
}

TEST_F(LongField, TheMouseSelectsWhatItPointsAtInsideALongText) {
    const QString text = numbered(300'000);
    field->setText(text);
    const int from = 1'000'000;
    field->setCursorPosition(from);
    field->repaint();
    const int first = field->firstCharacterShown();
    ASSERT_LE(first, from);
    ASSERT_GT(first, from - 100);

    // Click on the character after the cursor, drag over five more.
    const int y = field->height() / 2;
    const int start = from - 4;
    QTest::mousePress(field.get(), Qt::LeftButton, Qt::NoModifier, QPoint(xOf(start) + 1, y));
    EXPECT_EQ(field->cursorPosition(), start);
    QMouseEvent move(QEvent::MouseMove, QPointF(xOf(start + 5) + 1, y),
                     field->mapToGlobal(QPointF(xOf(start + 5) + 1, y)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field.get(), &move);
    QTest::mouseRelease(field.get(), Qt::LeftButton, Qt::NoModifier, QPoint(xOf(start + 5) + 1, y));
    EXPECT_EQ(field->selectedText(), text.mid(start, 5));

    // Shift+click extends it.
    QTest::mouseClick(field.get(), Qt::LeftButton, Qt::ShiftModifier,
                      QPoint(xOf(start + 8) + 1, y));
    EXPECT_EQ(field->selectedText(), text.mid(start, 8));

    // A double click selects the number under the pointer.
    field->setCursorPosition(from);
    field->repaint();
    const int word = static_cast<int>(text.lastIndexOf(u' ', from - 1)) + 1;
    const int wordEnd = static_cast<int>(text.indexOf(u' ', from));
    QTest::mouseDClick(field.get(), Qt::LeftButton, Qt::NoModifier,
                       QPoint(xOf(std::max(word, field->firstCharacterShown())) + 1, y));
    EXPECT_EQ(field->selectedText(), text.mid(word, wordEnd - word));
    EXPECT_EQ(field->text(), text);
}

TEST_F(LongField, TheMenusCopyAndCutServeTheWholeSelection) {
    const QString text = numbered(200'000);
    field->setText(text);
    field->selectAll();
    std::unique_ptr<QMenu> menu(field->createContextMenu());
    QAction* copy = menu->findChild<QAction*>(QStringLiteral("edit-copy"));
    QAction* cut = menu->findChild<QAction*>(QStringLiteral("edit-cut"));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(cut, nullptr);
    ASSERT_TRUE(copy->isEnabled());
    copy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
    EXPECT_EQ(field->text(), text);

    field->setSelection(7, 100);
    menu.reset(field->createContextMenu());
    cut = menu->findChild<QAction*>(QStringLiteral("edit-cut"));
    ASSERT_TRUE(cut->isEnabled());
    cut->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text.mid(7, 100));
    EXPECT_EQ(field->text(), text.left(7) + text.mid(107));

    // Without a selection there is nothing to copy.
    field->deselect();
    menu.reset(field->createContextMenu());
    EXPECT_FALSE(menu->findChild<QAction*>(QStringLiteral("edit-copy"))->isEnabled());
}

} // namespace
