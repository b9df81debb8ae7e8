/*
 * Fits a window into the room on its screen and scrolls by moving its child widgets themselves,
 * with no viewport in between. fit sizes the window and makes the bars when they are first needed,
 * and placeBars decides which of them show and how far they reach. A change of a bar's value leads
 * to scrollTo, which shifts the controls; a resize of the window leads back to placeBars through
 * the event filter. Until the bars exist, placeBars and showControl do nothing.
 */
#include "ContentScroller.h"

#include <QEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>
#include <algorithm>

ContentScroller::ContentScroller(QWidget* scrolledWindow, QSize layoutSize)
    : QObject(scrolledWindow), window(scrolledWindow), layout(layoutSize) {
    window->installEventFilter(this);
}

void ContentScroller::fit(QSize decoration, const QRect& available) {
    // The floor of 200 by 150 holds even where the screen offers less; the layout's own size is
    // the upper limit.
    const QSize room = (available.size() - decoration).expandedTo(QSize(200, 150));
    const QSize size = layout.boundedTo(room);
    if (size != layout && !horizontal) {
        // Made only where they are needed, so that a window that fits is as it always was.
        horizontal = new QScrollBar(Qt::Horizontal, window);
        horizontal->setObjectName(QStringLiteral("windowHorizontalScrollBar"));
        vertical = new QScrollBar(Qt::Vertical, window);
        vertical->setObjectName(QStringLiteral("windowVerticalScrollBar"));
        for (QScrollBar* bar : {horizontal, vertical}) {
            bar->setFocusPolicy(Qt::NoFocus);
            connect(bar, &QScrollBar::valueChanged, this,
                    [this] { scrollTo(QPoint(horizontal->value(), vertical->value())); });
        }
    }
    window->resize(size);
    // Called directly too, because resize sends no event when the size stays the same, and a
    // hidden window gets its event only when it is shown.
    placeBars();
}

void ContentScroller::placeBars() {
    if (!horizontal)
        return;
    const int extent = window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, window);
    const QSize size = window->size();
    bool across = size.width() < layout.width();
    bool down = size.height() < layout.height();
    // A bar takes room from the other direction, which may then need one too.
    down = down || (across && size.height() - extent < layout.height());
    // With a layout of 800 by 600, a window of 800 by 500 and bars 16 thick, down leaves 784
    // across, so both bars show. One pass is enough: across can turn true here only when down
    // already is.
    across = across || (down && size.width() - extent < layout.width());
    const QSize view(size.width() - (down ? extent : 0), size.height() - (across ? extent : 0));
    horizontal->setGeometry(0, view.height(), view.width(), extent);
    vertical->setGeometry(view.width(), 0, extent, view.height());
    // Where everything fits, the range is 0 to 0, which takes the value back to 0 and so undoes
    // any scrolling in that direction.
    horizontal->setRange(0, std::max(layout.width() - view.width(), 0));
    vertical->setRange(0, std::max(layout.height() - view.height(), 0));
    horizontal->setPageStep(view.width());
    vertical->setPageStep(view.height());
    horizontal->setSingleStep(20);
    vertical->setSingleStep(20);
    horizontal->setVisible(across);
    vertical->setVisible(down);
    horizontal->raise();
    vertical->raise();
    scrollTo(QPoint(horizontal->value(), vertical->value()));
}

void ContentScroller::scrollTo(QPoint to) {
    // Controls move against the scrolling: going from 0 to 30 moves them by -30. Only the
    // difference is applied, so scrolled must match the shift already made.
    const QPoint by = scrolled - to;
    if (by.isNull())
        return;
    scrolled = to;
    for (QObject* child : window->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        // Child dialogs are windows with positions of their own on the screen, and the bars must
        // stay at the edges.
        if (control && !control->isWindow() && control != horizontal && control != vertical)
            control->move(control->pos() + by);
    }
}

void ContentScroller::showControl(QWidget* control) {
    if (!horizontal || !control || !window->isAncestorOf(control))
        return;
    // Measured as the control stands now, already scrolled, so the shift is added to the bar's
    // present value.
    const QRect place(control->mapTo(window, QPoint(0, 0)), control->size());
    const QRect view(0, 0, vertical->isVisible() ? vertical->x() : window->width(),
                     horizontal->isVisible() ? horizontal->y() : window->height());
    // As little as brings the control in, its top-left first where it is larger than the view.
    const auto shift = [](int from, int length, int viewLength) {
        // In a view of 300, a control at 280 of length 50 needs 30; one at 20 of length 400 needs
        // 20, which brings its start to the edge.
        if (from + length > viewLength)
            return from + std::min(length, viewLength) - viewLength;
        return std::min(from, 0);
    };
    horizontal->setValue(horizontal->value() + shift(place.x(), place.width(), view.width()));
    vertical->setValue(vertical->value() + shift(place.y(), place.height(), view.height()));
}

bool ContentScroller::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window && event->type() == QEvent::Resize)
        placeBars();
    return QObject::eventFilter(watched, event);
}
