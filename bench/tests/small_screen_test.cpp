// The window on screens of any size, as a user reaches its controls: where the screen's
// available area is smaller than the layout, the window fits the area and its contents scroll;
// on larger screens it keeps the layout's size. Run on screens of 1,600 x 900, 1,366 x 768 and
// 1,280 x 720, offscreen and on a real X server.
#include "window.h"

#include <QScreen>
#include <QScrollBar>
#include <QStyle>

namespace {

class OnScreenOfAnySize : public BenchTest {
protected:
    /// The part of the window that shows its contents: the window less its visible scroll bars.
    static QRect view() {
        QRect shown = Form1->rect();
        for (const auto* bar : Form1->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly)) {
            if (!bar->isVisible())
                continue;
            if (bar->orientation() == Qt::Horizontal)
                shown.setBottom(bar->y() - 1);
            else
                shown.setRight(bar->x() - 1);
        }
        return shown;
    }

    static QScrollBar* windowBar(Qt::Orientation orientation) {
        for (auto* bar : Form1->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
            if (bar->orientation() == orientation && bar->isVisible())
                return bar;
        return nullptr;
    }

    /// Clicks the window's scroll bars' arrows until the area of part (the whole part where
    /// none is given) is in view; false where it cannot be.
    static bool scrollIntoView(const QWidget* part, QRect area = {}) {
        if (area.isNull())
            area = part->rect();
        for (int clicks = 0; clicks < 100; ++clicks) {
            const QRect place(part->mapTo(Form1, area.topLeft()), area.size());
            const QRect shown = view();
            if (shown.contains(place))
                return true;
            QScrollBar* bar = nullptr;
            bool forward = false;
            if (place.right() > shown.right() || place.left() < shown.left()) {
                bar = windowBar(Qt::Horizontal);
                forward = place.right() > shown.right();
            } else {
                bar = windowBar(Qt::Vertical);
                forward = place.bottom() > shown.bottom();
            }
            if (!bar)
                return false;
            const int end = 3; // inside the arrow at either end
            const QPoint arrow =
                bar->orientation() == Qt::Horizontal
                    ? QPoint(forward ? bar->width() - end : end, bar->height() / 2)
                    : QPoint(bar->width() / 2, forward ? bar->height() - end : end);
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, arrow);
        }
        return false;
    }
};

TEST_F(OnScreenOfAnySize, TheWindowFitsTheScreenAndEveryControlIsWithinReach) {
    const QRect available = Form1->screen()->availableGeometry();
    const QSize decoration = Form1->frameGeometry().size() - Form1->size();
    const bool layoutFits = available.width() >= 1386 + decoration.width() &&
                            available.height() >= 770 + decoration.height();
    if (layoutFits) {
        EXPECT_EQ(Form1->size(), QSize(1386, 770));
        EXPECT_EQ(windowBar(Qt::Horizontal), nullptr);
        EXPECT_EQ(windowBar(Qt::Vertical), nullptr);
    } else {
        EXPECT_LE(Form1->frameGeometry().width(), available.width());
        EXPECT_LE(Form1->frameGeometry().height(), available.height());
    }
    EXPECT_TRUE(available.contains(Form1->frameGeometry())) << available.width();

    QList<QWidget*> parts;
    for (QWidget* child : Form1->findChildren<QWidget*>()) {
        if (!child->objectName().isEmpty() && child->parentWidget() != nullptr &&
            (child->parentWidget() == Form1 || child->parentWidget() == Form1->GroupBox1) &&
            !qobject_cast<QScrollBar*>(child))
            parts << child;
    }
    parts << Form1->Memo1->verticalScrollBar() << Form1->Memo1->horizontalScrollBar();
    ASSERT_GE(parts.size(), 33);
    for (QWidget* part : parts) {
        SCOPED_TRACE(part->objectName().toStdString());
        // The whole part, or a corner at a time where it is larger than the view (the report).
        const QRect corner(QPoint(0, 0), part->size().boundedTo(QSize(40, 40)));
        const QRect areas[] = {
            part->rect(), corner,
            corner.translated(part->width() - corner.width(), part->height() - corner.height())};
        const bool larger = part->width() > view().width() || part->height() > view().height();
        for (const QRect& area :
             larger ? QList<QRect>{areas[1], areas[2]} : QList<QRect>{areas[0]}) {
            ASSERT_TRUE(scrollIntoView(part, area));
            const QRect onScreen(part->mapToGlobal(area.topLeft()), area.size());
            EXPECT_TRUE(available.contains(onScreen));
            // Nothing covers it: what is under its middle is the part or a child of it.
            const QWidget* under = Form1->childAt(part->mapTo(Form1, area.center()));
            EXPECT_TRUE(under == part || part->isAncestorOf(under));
        }
    }
}

// A control that the focus reaches by Tab scrolls into view.
TEST_F(OnScreenOfAnySize, TheFocusBringsItsControlIntoView) {
    QWidget* last = nullptr;
    for (int tab = 0; tab < 14; ++tab) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        last = QApplication::focusWidget();
        ASSERT_NE(last, nullptr);
        const QRect place(last->mapTo(Form1, QPoint(0, 0)), last->size());
        const QRect shown = view();
        EXPECT_TRUE(shown.intersects(place)) << last->objectName().toStdString();
        if (place.width() <= shown.width() && place.height() <= shown.height()) {
            EXPECT_TRUE(shown.contains(place)) << last->objectName().toStdString();
        }
    }
}

} // namespace
