// The report area's view: a plain-text view whose lines may run to hundreds of millions of
// characters, its painting, and the mouse and keys in its long lines.
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <vector>

class ReportLayout;

/// A QPlainTextEdit whose document holds exactly the entries. QPlainTextEdit lays out a line
/// whole, through one QTextLayout, as soon as any part of it comes into view: seconds for a few
/// million characters and a crash for some 70 million. Lines up to `longLine` characters are
/// still laid out so; a longer line is broken into screen lines by this view from the widths of
/// its characters and only the screen lines in view are shaped and painted. The view serves the
/// mouse, the cursor keys and selecting in such a line itself.
class ReportMemo : public QPlainTextEdit {
    Q_OBJECT

public:
    /// Lines longer than this many characters are laid out by the view, screen line by line.
    static constexpr int longLine = 1 << 18;

    explicit ReportMemo(QWidget* parent = nullptr);

    /// The number of the first screen line of the view (the vertical scroll bar's value).
    int topLine() const;

    /// Where each screen line of block starts, as offsets in the block; the first is 0.
    std::vector<int> screenLineStarts(const QTextBlock& block) const;

    /// Makes lines longer than characters the view's own to lay out, so that a test can hold
    /// the view against the toolkit's layout of lines that the toolkit can still lay out. Set
    /// before the view is given its text.
    void setLongLineForTests(int characters);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    /// The document position under a point of the viewport, or -1 where it is not in a long
    /// line (the toolkit finds those).
    int longLinePositionAt(QPoint point, bool& inLongLine) const;
    /// The range of the vertical scroll bar such that its maximum shows the last line at the
    /// bottom, long lines included.
    void adjustRange();
    /// Moves the cursor in a long line; false where the key is the toolkit's to serve.
    bool moveInLongLine(QKeyEvent* event);
    /// Up and Down, by screen lines, long lines' and the toolkit's alike (the toolkit finds no
    /// place in a long line), keeping to the column where they began; false where the key is
    /// the toolkit's to serve.
    bool moveVertically(QKeyEvent* event);
    /// The number of the screen line of block that the place at offset is in.
    int screenLineOf(const QTextBlock& block, int offset) const;
    /// The x coordinate of the place at offset in block.
    qreal xOf(const QTextBlock& block, int offset) const;
    /// The document position of the place at x in screen line k of block.
    int placeAt(const QTextBlock& block, int k, qreal x) const;
    /// Scrolls so that the cursor's screen line is in view.
    void showCursorLine();
    /// Puts the selection on the primary selection, where the system has one.
    void offerSelection();

    ReportLayout* reportLayout;
    bool mouseSelecting = false;
    bool pressServed = false; ///< the view served the press that the next release ends
    qreal verticalX = -1;     ///< the column that moves up and down keep to; -1: none yet
    bool movingVertically = false;
};
