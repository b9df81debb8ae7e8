// A message box closed with Enter gives the window back its activation and the control that had
// the focus its focus, with its enter and exit as before. Run offscreen and, in the test
// command, on real X servers under a focus-follows-mouse and a click-to-focus window manager.
#include "window.h"

#include <QCursor>

namespace {

class OnScreenFocus : public BenchTest {};

TEST_F(OnScreenFocus, AfterABoxClosedWithEnterTheRangeFieldTakesTypingAndLeaving) {
    // The pointer over the window, as a user who works in it has it.
    QCursor::setPos(Form1->mapToGlobal(Form1->rect().center()));
    Omniums::setMessageHandler(showMessageBox);
    int boxes = 0;
    MessageBoxCloser closer([&](QMessageBox& box) {
        ++boxes;
        QTest::keyClick(&box, Qt::Key_Return);
        return false;
    });
    clickInto(Form1->Edit1);
    QTest::keyClicks(Form1->Edit1, "x");
    QTest::keyClick(Form1->Edit1, Qt::Key_Return);
    ASSERT_EQ(boxes, 1);

    // No help from the test: the window is active again by itself, the field has the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() == Form1->Edit1; }));
    // Tab on to the range field selects its text; typing replaces it.
    for (int tab = 0; tab < 8; ++tab)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Form1->Edit6);
    QTest::keyClicks(Form1->Edit6, "63");
    EXPECT_EQ(Form1->Edit6->text(), "63");
    // Leaving it applies it.
    QTest::keyClick(Form1->Edit6, Qt::Key_Tab);
    closer.stop();
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(rangeTop, 63);
    EXPECT_EQ(Form1->Label4->text(), expectedCapacityText(64));
}

} // namespace
