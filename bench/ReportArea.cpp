#include "ReportArea.h"

#include "Omniums.h"
#include "ReportLayout.h"
#include "Words.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

ReportMemo::ReportMemo(QWidget* parent) : QPlainTextEdit(parent) {
    auto* report = new QTextDocument(this);
    reportLayout = new ReportLayout(report, viewport(), longLine);
    report->setDocumentLayout(reportLayout);
    report->setDefaultFont(font());
    reportLayout->setPaintDevice(viewport()); // as for the view's own document
    setDocument(report);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (!movingVertically)
            verticalX = -1;
    });
    // After the toolkit's own adjustment, which cannot see into long lines.
    connect(reportLayout, &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { adjustRange(); });
}

int ReportMemo::topLine() const {
    return verticalScrollBar()->value();
}

std::vector<int> ReportMemo::screenLineStarts(const QTextBlock& block) const {
    if (isLong(block))
        return reportLayout->longLines(block).starts;
    reportLayout->blockBoundingRect(block); // lays the block out where it was not yet
    std::vector<int> starts;
    const QTextLayout* layout = block.layout();
    for (int k = 0; k < layout->lineCount(); ++k)
        starts.push_back(layout->lineAt(k).textStart());
    return starts;
}

void ReportMemo::setLongLineForTests(int characters) {
    reportLayout->longLine = characters;
}

void ReportMemo::adjustRange() {
    QTextDocument* doc = document();
    const qreal visible = viewport()->height() - doc->documentMargin() - 1;
    bool longSeen = false;
    qreal y = 0;
    int fromBottom = 0;
    for (QTextBlock block = doc->lastBlock(); block.isValid(); block = block.previous()) {
        if (!block.isVisible())
            continue;
        if (isLong(block)) {
            longSeen = true;
            const int count = static_cast<int>(reportLayout->longLines(block).starts.size());
            const int fitting = static_cast<int>((visible - y) / reportLayout->lineHeight());
            if (fitting < count) {
                fromBottom += std::max(fitting, 0);
                break;
            }
            fromBottom += count;
            y += count * reportLayout->lineHeight();
            continue;
        }
        reportLayout->blockBoundingRect(block);
        const QTextLayout* lines = block.layout();
        int line = lines->lineCount() - 1;
        for (; line >= 0; --line) {
            y += lines->lineAt(line).height();
            if (y > visible)
                break;
            ++fromBottom;
        }
        if (line >= 0)
            break;
    }
    if (!longSeen)
        return; // the toolkit's range stands
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, doc->lineCount() - std::max(fromBottom, 1)));
    // The toolkit counts no lines of a long line in the page, and the wheel scrolls by at most
    // a page: with a long line at the bottom it would not scroll at all.
    bar->setPageStep(std::max(fromBottom, 1));
}

void ReportMemo::changeEvent(QEvent* event) {
    // Long lines are measured in the new font when the toolkit lays the document out again.
    if (event->type() == QEvent::FontChange)
        reportLayout->forgetFontMetrics();
    QPlainTextEdit::changeEvent(event);
}

void ReportMemo::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    adjustRange();
}

void ReportMemo::showEvent(QShowEvent* event) {
    QPlainTextEdit::showEvent(event);
    adjustRange();
}

void ReportMemo::scrollContentsBy(int dx, int dy) {
    QPlainTextEdit::scrollContentsBy(dx, dy);
    // The toolkit moves the pixels by what it knows of the lines, which excludes long ones.
    viewport()->update();
}

void ReportMemo::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect exposed = event->rect();
    const QAbstractTextDocumentLayout::PaintContext context = getPaintContext();
    const bool editable = !isReadOnly();

    QTextBlock block = firstVisibleBlock();
    QPointF offset = contentOffset();
    if (isLong(block))
        offset.ry() -= (topLine() - block.firstLineNumber()) * reportLayout->lineHeight();

    painter.setPen(context.palette.color(QPalette::Text));
    const int cursorWidth = reportLayout->cursorWidth();
    while (block.isValid() && offset.y() <= exposed.bottom()) {
        const QRectF r = reportLayout->blockBoundingRect(block);
        const int start = block.position();
        const int length = block.length();
        if (block.isVisible() && offset.y() + r.height() >= exposed.top()) {
            if (isLong(block)) {
                const LongLines& lines = reportLayout->longLines(block);
                const qreal h = reportLayout->lineHeight();
                const int count = lines.count();
                const int first = std::max(0, int((exposed.top() - offset.y()) / h));
                const int last = std::min(count - 1, int((exposed.bottom() - offset.y()) / h));
                for (int k = first; k <= last; ++k) {
                    const int from = lines.starts[k];
                    const int to = lines.end(k);
                    const auto line = reportLayout->screenLine(lines.text().mid(from, to - from));
                    QList<QTextLayout::FormatRange> selections;
                    for (const auto& selection : context.selections) {
                        const int s = std::max(selection.cursor.selectionStart() - start, from);
                        const int e = std::min(selection.cursor.selectionEnd() - start, to);
                        if (s < e)
                            selections.append({s - from, e - from, selection.format});
                    }
                    const QPointF at(offset.x(), offset.y() + k * h);
                    line->draw(&painter, at, selections, exposed);
                    const int cursor = context.cursorPosition - start;
                    if (editable && cursor >= from &&
                        (cursor < to || (k + 1 == count && cursor == to)))
                        line->drawCursor(&painter, at, cursor - from, cursorWidth);
                }
            } else {
                QTextLayout* lines = block.layout();
                QList<QTextLayout::FormatRange> selections;
                for (const auto& selection : context.selections) {
                    const int s = selection.cursor.selectionStart() - start;
                    const int e = selection.cursor.selectionEnd() - start;
                    if (s < length && e > 0 && e > s)
                        selections.append({s, e - s, selection.format});
                }
                lines->draw(&painter, offset, selections, exposed);
                if (editable && context.cursorPosition >= start &&
                    context.cursorPosition < start + length)
                    lines->drawCursor(&painter, offset, context.cursorPosition - start,
                                      cursorWidth);
            }
        }
        offset.ry() += r.height();
        block = block.next();
    }
}

int ReportMemo::longLinePositionAt(QPoint point, bool& inLongLine) const {
    QTextBlock block = firstVisibleBlock();
    QPointF offset = contentOffset();
    if (isLong(block))
        offset.ry() -= (topLine() - block.firstLineNumber()) * reportLayout->lineHeight();
    qreal height = reportLayout->blockBoundingRect(block).height();
    while (block.next().isValid() && offset.y() + height <= point.y()) {
        offset.ry() += height;
        block = block.next();
        height = reportLayout->blockBoundingRect(block).height();
    }
    inLongLine = isLong(block);
    if (!inLongLine)
        return -1;
    const LongLines& lines = reportLayout->longLines(block);
    const int count = lines.count();
    const qreal y = (point.y() - offset.y()) / reportLayout->lineHeight();
    // Above the first screen line or below the last (the report's margins), the toolkit's
    // way: the line's start or end.
    if (y < 0)
        return block.position();
    if (y >= count)
        return block.position() + block.length() - 1;
    const int k = std::min(int(y), count - 1);
    return block.position() + reportLayout->positionAt(lines, k, point.x() - offset.x());
}

void ReportMemo::mousePressEvent(QMouseEvent* event) {
    bool inLongLine = false;
    const int position = longLinePositionAt(event->position().toPoint(), inLongLine);
    const bool extend = (event->modifiers() & Qt::ShiftModifier) != 0;
    if ((!inLongLine && !extend) || event->button() != Qt::LeftButton) {
        // The toolkit's press selects, unless it lands in the selection (to drag it away).
        const QTextCursor selection = textCursor();
        const int pressed = cursorForPosition(event->position().toPoint()).position();
        mouseSelecting = event->button() == Qt::LeftButton &&
                         !(selection.hasSelection() && pressed >= selection.selectionStart() &&
                           pressed <= selection.selectionEnd());
        pressServed = false;
        QPlainTextEdit::mousePressEvent(event);
        return;
    }
    // Shift extends the selection by characters from its anchor, also in a short line: the
    // toolkit would go on from the last word that it saw double-clicked, whatever the view
    // selected since.
    QTextCursor cursor = textCursor();
    cursor.setPosition(inLongLine ? position
                                  : cursorForPosition(event->position().toPoint()).position(),
                       extend ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    setTextCursor(cursor);
    setFocus(Qt::MouseFocusReason);
    mouseSelecting = true;
    pressServed = true;
    event->accept();
}

void ReportMemo::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    bool inLongLine = false;
    int position = longLinePositionAt(point, inLongLine);
    const bool dragging = (event->buttons() & Qt::LeftButton) != 0;
    // A selection into a long line, or from one: the toolkit finds no place in a long line,
    // and goes on only from a press of its own.
    if (dragging && mouseSelecting && (inLongLine || pressServed)) {
        if (!inLongLine)
            position = cursorForPosition(point).position();
        QTextCursor cursor = textCursor();
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        setTextCursor(cursor);
        event->accept();
    } else if (dragging && pressServed) {
        event->accept(); // after a double click in a long line
    } else {
        QPlainTextEdit::mouseMoveEvent(event);
    }
}

void ReportMemo::mouseDoubleClickEvent(QMouseEvent* event) {
    bool inLongLine = false;
    const int position = longLinePositionAt(event->position().toPoint(), inLongLine);
    if (!inLongLine || event->button() != Qt::LeftButton) {
        QPlainTextEdit::mouseDoubleClickEvent(event);
        return;
    }
    // The word under the pointer as the toolkit chooses it (the word that the character there
    // starts or stands in, and at the end of the line the word before), looked for nearby.
    constexpr int reach = 4096;
    const QTextBlock block = document()->findBlock(position);
    const int lineStart = block.position();
    const int lineEnd = lineStart + block.length() - 1;
    const int from = std::max(lineStart, position - reach);
    const int to = std::min(lineEnd, position + reach);
    const QStringView near = reportLayout->longLines(block).text().mid(from - lineStart, to - from);
    const qsizetype at = position - from;
    qsizetype s = at;
    if (at > 0 && (position < lineEnd || words::kindOf(near[at - 1]) == words::Kind::Word))
        s = words::previous(near, position < lineEnd ? at + 1 : at);
    const qsizetype e = words::runEnd(near, s);
    QTextCursor cursor = textCursor();
    cursor.setPosition(from + static_cast<int>(s));
    cursor.setPosition(from + static_cast<int>(e), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    mouseSelecting = false;
    pressServed = true;
    event->accept();
}

void ReportMemo::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressServed || event->button() != Qt::LeftButton) {
        QPlainTextEdit::mouseReleaseEvent(event);
        return;
    }
    // The toolkit saw no press of this view's: it would end its own last one again.
    pressServed = false;
    mouseSelecting = false;
    offerSelection();
    event->accept();
}

void ReportMemo::offerSelection() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QTextCursor selection = textCursor();
    if (!clipboard->supportsSelection() || !selection.hasSelection())
        return;
    Omniums::ensureMemoryFor(
        2 * static_cast<std::size_t>(selection.selectionEnd() - selection.selectionStart()) *
        sizeof(QChar));
    clipboard->setText(selection.selectedText(), QClipboard::Selection);
}

bool ReportMemo::moveInLongLine(QKeyEvent* event) {
    QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    if (!isLong(block))
        return false;
    const bool select = event->matches(QKeySequence::SelectNextChar) ||
                        event->matches(QKeySequence::SelectPreviousChar) ||
                        event->matches(QKeySequence::SelectStartOfLine) ||
                        event->matches(QKeySequence::SelectEndOfLine);
    const auto mode = select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
    const int start = block.position();
    const int end = start + block.length() - 1;
    const int position = cursor.position();
    const LongLines& lines = reportLayout->longLines(block);
    const QStringView text = lines.text();
    const int k = lines.lineOf(position - start);
    const auto after = [&](int at) { return start + int(characters::next(text, at - start)); };

    int target = -1;
    // As the toolkit's: Left and Right end a selection at its start or end.
    if (cursor.hasSelection() && (event->matches(QKeySequence::MoveToNextChar) ||
                                  event->matches(QKeySequence::MoveToPreviousChar))) {
        target = event->matches(QKeySequence::MoveToNextChar) ? cursor.selectionEnd()
                                                              : cursor.selectionStart();
    } else if (event->matches(QKeySequence::MoveToNextChar) ||
               event->matches(QKeySequence::SelectNextChar)) {
        if (position >= end)
            return false; // on to the next line, the toolkit's way
        target = after(position);
    } else if (event->matches(QKeySequence::MoveToPreviousChar) ||
               event->matches(QKeySequence::SelectPreviousChar)) {
        if (position <= start)
            return false;
        target = start + int(characters::previous(text, position - start));
    } else if (event->matches(QKeySequence::MoveToStartOfLine) ||
               event->matches(QKeySequence::SelectStartOfLine)) {
        target = start + lines.starts[k];
    } else if (event->matches(QKeySequence::MoveToEndOfLine) ||
               event->matches(QKeySequence::SelectEndOfLine)) {
        // Before the blank that the line was broken after, as the toolkit's; a line broken
        // anywhere ends where the next begins.
        target = start + lines.end(k);
        if (k + 1 < lines.count() && text[target - start - 1].isSpace())
            --target;
    } else if (event->matches(QKeySequence::Delete)) {
        if (cursor.hasSelection() || position >= end)
            return false;
        // The toolkit's deleteChar would analyse the whole line; this removes the same, and
        // as one undo step with the removals next to it.
        cursor.setPosition(after(position));
        cursor.deletePreviousChar();
        setTextCursor(cursor);
        return true;
    } else {
        return false;
    }
    cursor.setPosition(target, mode);
    setTextCursor(cursor);
    showCursorLine();
    return true;
}

int ReportMemo::screenLineOf(const QTextBlock& block, int offset) const {
    if (isLong(block))
        return reportLayout->longLines(block).lineOf(offset);
    reportLayout->blockBoundingRect(block); // lays the block out where it was not yet
    return std::max(0, block.layout()->lineForTextPosition(offset).lineNumber());
}

qreal ReportMemo::xOf(const QTextBlock& block, int offset) const {
    const int k = screenLineOf(block, offset);
    if (!isLong(block))
        return block.layout()->lineAt(k).cursorToX(offset);
    const LongLines& lines = reportLayout->longLines(block);
    const int from = lines.starts[k];
    return reportLayout->screenLine(lines.text().mid(from, lines.end(k) - from))
        ->lineAt(0)
        .cursorToX(offset - from);
}

int ReportMemo::placeAt(const QTextBlock& block, int k, qreal x) const {
    if (isLong(block))
        return block.position() + reportLayout->positionAt(reportLayout->longLines(block), k, x);
    reportLayout->blockBoundingRect(block);
    return block.position() + block.layout()->lineAt(k).xToCursor(x);
}

bool ReportMemo::moveVertically(QKeyEvent* event) {
    // All of them, short lines too: the column is kept here, which the toolkit's cursor would
    // forget once set by this view.
    const bool down = event->matches(QKeySequence::MoveToNextLine) ||
                      event->matches(QKeySequence::SelectNextLine);
    if (!down && !event->matches(QKeySequence::MoveToPreviousLine) &&
        !event->matches(QKeySequence::SelectPreviousLine))
        return false;
    const bool select = event->matches(QKeySequence::SelectNextLine) ||
                        event->matches(QKeySequence::SelectPreviousLine);
    QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    const int offset = cursor.position() - block.position();
    const int k = screenLineOf(block, offset);
    const int count =
        isLong(block) ? reportLayout->longLines(block).count() : block.layout()->lineCount();
    QTextBlock into = block;
    int line = down ? k + 1 : k - 1;
    if (line < 0 || line >= count) {
        into = down ? block.next() : block.previous();
        if (!into.isValid()) {
            // Past the first or the last line of the report, selecting goes to its start or
            // end, as the toolkit's; moving does nothing.
            if (!select || !isLong(block))
                return false;
            cursor.setPosition(down ? block.position() + block.length() - 1 : 0,
                               QTextCursor::KeepAnchor);
            setTextCursor(cursor);
            return true;
        }
        line = down ? 0 : screenLineOf(into, into.length() - 1);
    }
    // As the toolkit's, moves up and down keep to the column where they began.
    const qreal x = verticalX >= 0 ? verticalX : xOf(block, offset);
    cursor.setPosition(placeAt(into, line, x),
                       select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    movingVertically = true;
    setTextCursor(cursor);
    movingVertically = false;
    verticalX = x;
    showCursorLine();
    return true;
}

void ReportMemo::showCursorLine() {
    const QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    const int line =
        block.firstLineNumber() + screenLineOf(block, cursor.position() - block.position());
    // The lines that fit whole, as the scroll range counts them.
    const qreal room = viewport()->height() - document()->documentMargin() - 1;
    const int visibleLines = std::max(1, int(room / reportLayout->lineHeight()));
    QScrollBar* bar = verticalScrollBar();
    if (line < bar->value())
        bar->setValue(line);
    else if (line >= bar->value() + visibleLines)
        bar->setValue(line - visibleLines + 1);
}

void ReportMemo::keyPressEvent(QKeyEvent* event) {
    const QTextCursor before = textCursor();
    if (moveInLongLine(event) || moveVertically(event)) {
        event->accept();
    } else {
        QPlainTextEdit::keyPressEvent(event);
        // The toolkit finds no place in a long line to scroll to (Ctrl+End, typing there).
        if (textCursor().position() != before.position() && isLong(textCursor().block()))
            showCursorLine();
    }
    // As the toolkit's own fields do, a selection made by keys is offered as the primary one.
    const QTextCursor after = textCursor();
    if (after.selectionStart() != before.selectionStart() ||
        after.selectionEnd() != before.selectionEnd())
        offerSelection();
}
