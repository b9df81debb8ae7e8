#include "ReportArea.h"

#include "BenchState.h"
#include "Omniums.h"
#include "Words.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>
#include <climits>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

int longLineOf(const QTextDocument* document);

bool isLong(const QTextBlock& block) {
    return block.isValid() && block.length() > longLineOf(block.document()) + 1;
}

/// The screen lines of a long line: where each starts, for one text and width, and the line's
/// text. A cursor could read parts of the line, but moving one asks the line's QTextLayout
/// where it is, and that analyses the whole line with several bytes for each character: the
/// text is read from a string of its own. That is the appended entry itself, shared with
/// whoever else holds it, or a copy of the block where the line was edited. (The block's
/// revision does not tell an edit: typing and undo may leave it as it was.)
struct LongLines : QTextBlockUserData {
    bool sourceStale = true; // the line changed since source was read
    bool breaksStale = true; // ... since starts were found
    qreal width = -1;
    std::vector<int> starts; // offsets in the block; the first is 0
    QString source;
    qsizetype offset = 0; // of the line in source
    qsizetype length = 0;

    QStringView text() const { return QStringView(source).mid(offset, length); }
};

} // namespace

/// The report area's layout. A line without blanks gives the toolkit's word wrapping no place
/// to break, and it then measures the rest of the line again for every screen line: hours for
/// the longest set-constructor texts. Such a line is broken anywhere instead, in linear time;
/// every other line wraps at its blanks as before. Lines longer than ReportMemo::longLine are
/// not handed to the toolkit at all: they are broken from the advances of their characters,
/// read a piece at a time, and have no QTextLayout lines.
class ReportLayout : public QPlainTextDocumentLayout {
public:
    /// view: the widget that the text is wrapped to.
    ReportLayout(QTextDocument* document, QWidget* view)
        : QPlainTextDocumentLayout(document), viewport(view) {}

    QRectF blockBoundingRect(const QTextBlock& block) const override {
        if (isLong(block)) {
            const LongLines& lines = const_cast<ReportLayout*>(this)->longLines(block);
            qreal height = qreal(lines.starts.size()) * lineHeight();
            if (!block.next().isValid())
                height += document()->documentMargin();
            // No width: the toolkit, finding no QTextLayout line for the cursor in such a
            // line, leaves scrolling to it to the view.
            return QRectF(0, 0, 0, height);
        }
        if (block.isValid() && block.layout()->lineCount() == 0 && wrapsAnywhereToo() &&
            hasLongUnbrokenRun(block))
            const_cast<ReportLayout*>(this)->layoutAnywhere(block);
        return QPlainTextDocumentLayout::blockBoundingRect(block);
    }

    /// The screen lines of a long block, broken again where its text or the width changed.
    const LongLines& longLines(const QTextBlock& block) {
        auto* lines = static_cast<LongLines*>(block.userData());
        const qreal width = textWidth();
        if (!lines) {
            lines = new LongLines;
            const_cast<QTextBlock&>(block).setUserData(lines);
        }
        if (lines->sourceStale) {
            lines->source.clear();
            lines->offset = 0;
            lines->length = 0;
            try {
                Omniums::ensureMemoryFor(static_cast<std::size_t>(block.length()) * sizeof(QChar));
                lines->source = block.text();
                lines->length = lines->source.size();
            } catch (const std::bad_alloc&) {
                // Shown empty rather than not at all: the document keeps the text.
            }
            lines->sourceStale = false;
        }
        if (lines->breaksStale || lines->width != width ||
            block.lineCount() != int(lines->starts.size())) {
            breakLongLine(lines->text(), width, lines->starts);
            lines->breaksStale = false;
            lines->width = width;
            setLineCount(block, static_cast<int>(lines->starts.size()));
        }
        return *lines;
    }

    /// Takes line, the text of the long block just appended, from the entry that holds it, so
    /// that the block's text need not be copied out of the document.
    void adoptText(const QTextBlock& block, const QString& entry, qsizetype offset) {
        auto* lines = static_cast<LongLines*>(block.userData());
        if (!lines) {
            lines = new LongLines;
            const_cast<QTextBlock&>(block).setUserData(lines);
        }
        lines->source = entry;
        lines->offset = offset;
        lines->length = block.length() - 1;
        lines->sourceStale = false;
        lines->breaksStale = true;
    }

    /// The font that long lines are measured and drawn in: without kerning, so that a screen
    /// line is as wide as the sum of its characters' advances.
    QFont longLineFont() const {
        QFont font = document()->defaultFont();
        font.setKerning(false);
        return font;
    }

    qreal lineHeight() const {
        if (screenLineHeight <= 0) {
            QTextLayout sample(QStringLiteral("0"), document()->defaultFont(), viewport);
            sample.beginLayout();
            QTextLine line = sample.createLine();
            line.setLeadingIncluded(true);
            sample.endLayout();
            screenLineHeight = line.height();
            if (line.leading() < 0)
                screenLineHeight += qCeil(line.leading());
        }
        return screenLineHeight;
    }

    /// The width that screen lines are broken to.
    qreal textWidth() const {
        const int viewportWidth = viewport ? viewport->width() : 0;
        return (viewportWidth > 0 ? qreal(viewportWidth) : qreal(INT_MAX)) -
               2 * document()->documentMargin();
    }

    /// One screen line laid out alone.
    std::unique_ptr<QTextLayout> screenLine(QStringView text) const {
        auto layout = std::make_unique<QTextLayout>(text.toString(), longLineFont(), viewport);
        QTextOption option = document()->defaultTextOption();
        option.setWrapMode(QTextOption::NoWrap);
        layout->setTextOption(option);
        layout->beginLayout();
        QTextLine line = layout->createLine();
        line.setLeadingIncluded(true);
        line.setLineWidth(1e9);
        line.setPosition(QPointF(document()->documentMargin(), 0));
        layout->endLayout();
        return layout;
    }

    /// The length from which lines are this layout's own (ReportMemo::longLine unless a test
    /// lowered it).
    int longLine = ReportMemo::longLine;

    /// The offset in its block of the place at x in screen line k, as the toolkit's layout
    /// finds it: the nearest place between two characters, where the blanks that the line was
    /// broken after take no room; past the text, the end of the last line, or on a line that
    /// goes on below, the place before its last character.
    int positionAt(const LongLines& lines, int k, qreal x) const {
        const int count = static_cast<int>(lines.starts.size());
        const int from = lines.starts[k];
        const int to = k + 1 < count ? lines.starts[k + 1] : static_cast<int>(lines.length);
        const QStringView text = lines.text();
        int end = to;
        while (k + 1 < count && end > from && text[end - 1].isSpace())
            --end;
        const auto layout = screenLine(text.mid(from, end - from));
        const QTextLine line = layout->lineAt(0);
        if (x - line.x() >= line.naturalTextWidth())
            return k + 1 < count ? to - 1 : to;
        return from + line.xToCursor(x);
    }

    void forgetFontMetrics() {
        advances.clear();
        pairAdvances.clear();
        screenLineHeight = 0;
    }

protected:
    void documentChanged(int from, int removed, int added) override {
        forgetChangedLines(from, removed, added);
        // An edit inside one long line: the toolkit would lay the whole line out.
        QTextDocument* doc = document();
        const QTextBlock block = doc->findBlock(from);
        const bool inOneBlock = doc->blockCount() == blockCount &&
                                doc->findBlock(std::max(0, from + removed + added - 1)) == block;
        // Nor is a line without blanks handed back to the toolkit's word wrapping.
        const bool unbroken =
            inOneBlock && !isLong(block) && wrapsAnywhereToo() && hasLongUnbrokenRun(block);
        if (inOneBlock && (isLong(block) || unbroken)) {
            const int before = block.lineCount();
            if (unbroken) {
                layoutAnywhere(block);
            } else {
                // A line that grew long keeps no lines of the toolkit's: asked about them, the
                // toolkit would shape the whole line.
                if (block.layout()->lineCount() > 0)
                    const_cast<QTextBlock&>(block).clearLayout();
                longLines(block);
            }
            if (block.lineCount() != before)
                emit documentSizeChanged(documentSize());
            emit update();
            return;
        }
        blockCount = doc->blockCount();
        QPlainTextDocumentLayout::documentChanged(from, removed, added);
    }

private:
    /// Marks the long lines whose text an edit at from changed as to be read and broken again.
    void forgetChangedLines(int from, int removed, int added) {
        // The whole document to be laid out again, as after a change of font: no text changed.
        const bool relayout = removed == 0 && added == document()->characterCount();
        for (QTextBlock block = document()->findBlock(from);
             block.isValid() && block.position() <= from + added; block = block.next()) {
            auto* lines = static_cast<LongLines*>(block.userData());
            if (!lines)
                continue;
            // A line started right after this one's text, such as the next entry, leaves it as
            // it was.
            const int end = block.position() + block.length() - 1;
            if (removed == 0 && from == end && lines->length == block.length() - 1)
                continue;
            lines->sourceStale = lines->sourceStale || !relayout;
            lines->breaksStale = true;
        }
    }

    /// Whether lines wrap at blanks and, where there are none, anywhere.
    bool wrapsAnywhereToo() const {
        return document()->defaultTextOption().wrapMode() ==
               QTextOption::WrapAtWordBoundaryOrAnywhere;
    }

    static bool hasLongUnbrokenRun(const QTextBlock& block) {
        constexpr qsizetype longRun = 2000;
        if (block.length() <= longRun)
            return false;
        qsizetype run = 0;
        for (const QChar character : block.text()) {
            run = character.isSpace() ? 0 : run + 1;
            if (run > longRun)
                return true;
        }
        return false;
    }

    /// The toolkit's own steps for a block, with breaks anywhere.
    void layoutAnywhere(const QTextBlock& block) {
        QTextDocument* doc = document();
        const qreal margin = doc->documentMargin();
        QTextOption option = doc->defaultTextOption();
        option.setWrapMode(QTextOption::WrapAnywhere);
        QTextLayout* layout = block.layout();
        layout->setTextOption(option);
        const qreal width = textWidth();
        qreal y = 0;
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(width);
            line.setPosition(QPointF(margin, y));
            y += line.height();
            if (line.leading() < 0)
                y += qCeil(line.leading());
        }
        layout->endLayout();
        setLineCount(block, layout->lineCount());
    }

    /// Gives block count screen lines; the view hears of a new document size later, as it may
    /// be in the middle of its own measuring.
    void setLineCount(const QTextBlock& block, int count) {
        const int linesBefore = document()->lineCount();
        const_cast<QTextBlock&>(block).setLineCount(block.isVisible() ? count : 0);
        if (document()->lineCount() != linesBefore && !sizeChangePosted) {
            sizeChangePosted = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    sizeChangePosted = false;
                    emit documentSizeChanged(documentSize());
                },
                Qt::QueuedConnection);
        }
    }

    /// The advance of c in 1/64 pixel, the unit that the toolkit's advances are whole in: the
    /// sums below are then exact, and integer sums keep the loop over a long line short.
    int advance(char16_t c) {
        if (advances.empty()) {
            advances.assign(0x10000, -1);
            metrics = std::make_unique<QFontMetricsF>(longLineFont(), viewport);
        }
        int& a = advances[c];
        if (a < 0) // a lone half of a surrogate pair as the layout draws it
            a = qRound(64 * (QChar::isSurrogate(c) ? metrics->horizontalAdvance(QString(QChar(c)))
                                                   : metrics->horizontalAdvance(QChar(c))));
        return a;
    }

    /// The advance of the character at units[i]: a surrogate pair is one character, whose
    /// advance its first unit carries (that of its glyph, maybe from another font).
    int advanceAt(const char16_t* units, int i, int length) {
        const char16_t c = units[i];
        if (QChar::isHighSurrogate(c) && i + 1 < length && QChar::isLowSurrogate(units[i + 1])) {
            const char32_t code = QChar::surrogateToUcs4(c, units[i + 1]);
            const auto known = pairAdvances.find(code);
            if (known != pairAdvances.end())
                return known->second;
            advance(c); // the metrics
            const int a = qRound(64 * metrics->horizontalAdvance(QString::fromUcs4(&code, 1)));
            pairAdvances.emplace(code, a);
            return a;
        }
        if (QChar::isLowSurrogate(c) && i > 0 && QChar::isHighSurrogate(units[i - 1]))
            return 0;
        return advance(c);
    }

    /// Breaks a long line into screen lines of at most width: after its last blank that
    /// fits, or anywhere where no blank does, or where the line would hold nothing but blanks.
    void breakLongLine(QStringView text, qreal width, std::vector<int>& starts) {
        starts.clear();
        starts.push_back(0);
        const char16_t* units = text.utf16();
        const int length = static_cast<int>(text.size());
        const qint64 limit = qFloor(width * 64);
        qint64 x = 0;          // width of the current line so far
        qint64 sinceBreak = 0; // of its characters after lastBreak
        int lineStart = 0;
        int lastBreak = -1;      // after the last blank of the current line
        bool wordBefore = false; // before lastBreak on the line
        bool wordOnLine = false; // anywhere on the line
        for (int i = 0; i < length; ++i) {
            const char16_t c = units[i];
            const int w = advanceAt(units, i, length);
            if (c == u' ' || c == u'\t') {
                // A blank may stand past the edge; the line ends after it.
                x += w;
                lastBreak = i + 1;
                wordBefore = wordOnLine;
                sinceBreak = 0;
                continue;
            }
            if (x + w > limit && i > lineStart && !QChar::isLowSurrogate(c)) {
                if (lastBreak > lineStart && wordBefore) {
                    lineStart = lastBreak;
                    x = sinceBreak;
                    starts.push_back(lineStart);
                    lastBreak = -1;
                }
                // The part of the word carried to the new line may not fit either.
                if (x + w > limit && i > lineStart) {
                    lineStart = i;
                    x = 0;
                    sinceBreak = 0;
                    starts.push_back(lineStart);
                    lastBreak = -1;
                }
            }
            x += w;
            sinceBreak += w;
            wordOnLine = true;
        }
    }

    QPointer<QWidget> viewport;
    bool sizeChangePosted = false;
    int blockCount = 1;
    mutable qreal screenLineHeight = 0;
    std::vector<int> advances; // in 1/64 pixel; -1 where not measured yet
    std::unordered_map<char32_t, int> pairAdvances;
    std::unique_ptr<QFontMetricsF> metrics;
};

namespace {

int longLineOf(const QTextDocument* document) {
    return static_cast<const ReportLayout*>(document->documentLayout())->longLine;
}

} // namespace

ReportMemo::ReportMemo(QWidget* parent) : QPlainTextEdit(parent) {
    auto* report = new QTextDocument(this);
    reportLayout = new ReportLayout(report, viewport());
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
                const int count = static_cast<int>(lines.starts.size());
                const int first = std::max(0, int((exposed.top() - offset.y()) / h));
                const int last = std::min(count - 1, int((exposed.bottom() - offset.y()) / h));
                for (int k = first; k <= last; ++k) {
                    const int from = lines.starts[k];
                    const int to = k + 1 < count ? lines.starts[k + 1] : length - 1;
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
    const int count = static_cast<int>(lines.starts.size());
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
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection() && textCursor().hasSelection()) {
        const QTextCursor selection = textCursor();
        Omniums::ensureMemoryFor(
            2 * static_cast<std::size_t>(selection.selectionEnd() - selection.selectionStart()) *
            sizeof(QChar));
        clipboard->setText(selection.selectedText(), QClipboard::Selection);
    }
    event->accept();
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
    const int count = static_cast<int>(lines.starts.size());
    const int k = static_cast<int>(
        std::upper_bound(lines.starts.begin(), lines.starts.end(), position - start) -
        lines.starts.begin() - 1);
    const auto lineEnd = [&](int line) {
        return line + 1 < count ? start + lines.starts[line + 1] : end;
    };
    const auto unitAt = [&](int at) { return document()->characterAt(at); };
    // A surrogate pair is one character.
    const auto after = [&](int at) {
        return at + (unitAt(at).isHighSurrogate() && at + 1 < end && unitAt(at + 1).isLowSurrogate()
                         ? 2
                         : 1);
    };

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
        target = position - ((position - 2 >= start && unitAt(position - 1).isLowSurrogate() &&
                              unitAt(position - 2).isHighSurrogate())
                                 ? 2
                                 : 1);
    } else if (event->matches(QKeySequence::MoveToStartOfLine) ||
               event->matches(QKeySequence::SelectStartOfLine)) {
        target = start + lines.starts[k];
    } else if (event->matches(QKeySequence::MoveToEndOfLine) ||
               event->matches(QKeySequence::SelectEndOfLine)) {
        // Before the blank that the line was broken after, as the toolkit's; a line broken
        // anywhere ends where the next begins.
        target = lineEnd(k);
        if (k + 1 < count && unitAt(target - 1).isSpace())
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
    if (isLong(block)) {
        const std::vector<int>& starts = reportLayout->longLines(block).starts;
        return static_cast<int>(std::upper_bound(starts.begin(), starts.end(), offset) -
                                starts.begin() - 1);
    }
    reportLayout->blockBoundingRect(block); // lays the block out where it was not yet
    return std::max(0, block.layout()->lineForTextPosition(offset).lineNumber());
}

qreal ReportMemo::xOf(const QTextBlock& block, int offset) const {
    const int k = screenLineOf(block, offset);
    if (!isLong(block))
        return block.layout()->lineAt(k).cursorToX(offset);
    const LongLines& lines = reportLayout->longLines(block);
    const int from = lines.starts[k];
    const int to = k + 1 < static_cast<int>(lines.starts.size()) ? lines.starts[k + 1]
                                                                 : static_cast<int>(lines.length);
    return reportLayout->screenLine(lines.text().mid(from, to - from))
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
    const int count = isLong(block) ? static_cast<int>(reportLayout->longLines(block).starts.size())
                                    : block.layout()->lineCount();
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
    const int visibleLines = std::max(1, int(viewport()->height() / reportLayout->lineHeight()));
    QScrollBar* bar = verticalScrollBar();
    if (line < bar->value())
        bar->setValue(line);
    else if (line >= bar->value() + visibleLines)
        bar->setValue(line - visibleLines + 1);
}

void ReportMemo::keyPressEvent(QKeyEvent* event) {
    if (moveInLongLine(event) || moveVertically(event)) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// ---- Appending ----------------------------------------------------------------------------

void setReportArea(QPlainTextEdit* area) {
    bench.report.area = area;
}

// While a handler runs, the report area takes its entries without laying them out; when the
// handler ends (or a message box is about to show) it lays out what comes into view, once.
// Otherwise the view would lay out, for each entry, that entry and then the one before again,
// whether or not either stays in view.

void holdReportLayout() {
    ++bench.report.holding;
}

void releaseReportLayout() {
    --bench.report.holding;
}

void catchUpReport() {
    ReportBatch& batch = bench.report;
    if (!batch.pending || !batch.area)
        return;
    batch.pending = false;
    QPlainTextEdit* memo = batch.area;
    QAbstractTextDocumentLayout* layout = memo->document()->documentLayout();
    layout->blockSignals(false);
    emit layout->documentSizeChanged(layout->documentSize()); // the scroll bars take it in
    if (batch.followEnd) {
        // A visible view measures its way from the old top line to the new one, laying out
        // every entry in between; with its updates off it just takes the new top line.
        memo->viewport()->setUpdatesEnabled(false);
        memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
        memo->viewport()->setUpdatesEnabled(true);
    }
    memo->viewport()->update();
}

namespace {

/// The characters at which QTextCursor::insertText starts a new block ("\r\n" counts as one).
bool startsBlock(QChar c) {
    constexpr char16_t frameStart = 0xFDD0; // the document's frame marks
    constexpr char16_t frameEnd = 0xFDD1;
    return c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator || c == frameStart ||
           c == frameEnd;
}

/// Hands each long line of entry, appended from block on, its text in entry. Where the blocks
/// do not split entry as expected, the rest is left to be copied from the document.
void adoptLongLines(QTextBlock block, const QString& entry) {
    auto* layout = static_cast<ReportLayout*>(block.document()->documentLayout());
    qsizetype offset = 0;
    for (; block.isValid(); block = block.next()) {
        const qsizetype end = offset + block.length() - 1;
        if (end > entry.size() || (end < entry.size() && !startsBlock(entry[end])))
            return;
        if (isLong(block))
            layout->adoptText(block, entry, offset);
        if (end == entry.size())
            return;
        const bool crlf = entry[end] == u'\r' && end + 1 < entry.size() && entry[end + 1] == u'\n';
        offset = end + (crlf ? 2 : 1);
    }
}

} // namespace

void appendReport(const QString& entry) {
    ReportBatch& batch = bench.report;
    QPlainTextEdit* memo = batch.area;
    QTextDocument* document = memo->document();
    // The document's buffer may move whole as it grows by the entry.
    Omniums::ensureMemoryFor(
        2 * static_cast<std::size_t>(document->characterCount() + entry.size()) * sizeof(QChar));
    const bool mayHoldLongLine = entry.size() > ReportMemo::longLine;
    if (batch.holding == 0 && !mayHoldLongLine) {
        memo->appendPlainText(entry);
        return;
    }
    // A long line must reach the layout with its text adopted, before anything lays it out.
    const bool alone = batch.holding == 0;
    if (!batch.pending) {
        const QScrollBar* bar = memo->verticalScrollBar();
        batch.followEnd = memo->isVisible() && bar->value() >= bar->maximum();
        document->documentLayout()->blockSignals(true);
        batch.pending = true;
    }
    // The edit of appendPlainText: a new block at the end in the caret's formats, then the
    // entry, whose line breaks start further blocks.
    const QTextCursor caret = memo->textCursor();
    QTextCursor end(document);
    end.beginEditBlock();
    end.movePosition(QTextCursor::End);
    if (document->isEmpty())
        end.setCharFormat(caret.charFormat());
    else
        end.insertBlock(caret.blockFormat(), caret.charFormat());
    const int firstBlock = end.blockNumber();
    end.insertText(entry);
    end.endEditBlock();
    if (mayHoldLongLine)
        adoptLongLines(document->findBlockByNumber(firstBlock), entry);
    if (alone)
        catchUpReport();
}
