// A window larger than its screen: it shrinks to the screen's available area and its contents
// scroll inside it.
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QScrollBar;
class QWidget;

/// Keeps every control of a window of a fixed layout within reach where the screen's available
/// area is smaller than the layout: the window is made to fit the area, and two scroll bars of
/// its own move its controls; a control that gets the focus is scrolled into view. Where the
/// layout fits, the window keeps the layout's size and gets no scroll bar.
class ContentScroller : public QObject {
public:
    ContentScroller(QWidget* scrolledWindow, QSize layoutSize);

    /// Sizes the window to the layout, or to the available area where the layout and the
    /// window's frame (decoration: the frame's size less the window's) do not fit it.
    void fit(QSize decoration, const QRect& available);
    /// Scrolls so that control, a control of the window, is in view.
    void showControl(QWidget* control);
    /// How far the contents are scrolled.
    QPoint offset() const { return scrolled; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeBars();
    void scrollTo(QPoint to);

    QWidget* window;
    QSize layout;
    QScrollBar* horizontal = nullptr;
    QScrollBar* vertical = nullptr;
    QPoint scrolled;
};
