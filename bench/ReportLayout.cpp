#include "ReportLayout.h"

#include "Omniums.h"
#include "OneLine.h"

#include <QFontMetricsF>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>
#include <climits>

int LongLines::lineOf(int at) const {
    return static_cast<int>(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin() -
                            1);
}

bool isLong(const QTextBlock& block) {
    if (!block.isValid())
        return false;
    const auto* layout = static_cast<const ReportLayout*>(block.document()->documentLayout());
    return block.length() > layout->longLine + 1;
}

ReportLayout::ReportLayout(QTextDocument* document, QWidget* view, int longFrom)
    : QPlainTextDocumentLayout(document), longLine(longFrom), viewport(view) {}

ReportLayout::~ReportLayout() = default;

QRectF ReportLayout::blockBoundingRect(const QTextBlock& block) const {
    if (isLong(block)) {
        const LongLines& lines = const_cast<ReportLayout*>(this)->longLines(block);
        qreal height = qreal(lines.count()) * lineHeight();
        if (!block.next().isValid())
            height += document()->documentMargin();
        // No width: the toolkit, finding no QTextLayout line for the cursor in such a line,
        // leaves scrolling to it to the view.
        return QRectF(0, 0, 0, height);
    }
    if (block.isValid() && block.layout()->lineCount() == 0 && wrapsAnywhereToo() &&
        hasLongUnbrokenRun(block))
        const_cast<ReportLayout*>(this)->layoutAnywhere(block);
    return QPlainTextDocumentLayout::blockBoundingRect(block);
}

const LongLines& ReportLayout::longLines(const QTextBlock& block) {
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
    if (lines->breaksStale || lines->width != width || block.lineCount() != lines->count()) {
        breakLongLine(lines->text(), width, lines->starts);
        lines->breaksStale = false;
        lines->width = width;
        setLineCount(block, lines->count());
    }
    return *lines;
}

void ReportLayout::adoptText(const QTextBlock& block, const QString& entry, qsizetype offset) {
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

QFont ReportLayout::longLineFont() const {
    QFont font = document()->defaultFont();
    font.setKerning(false);
    return font;
}

qreal ReportLayout::lineHeight() const {
    if (screenLineHeight <= 0) {
        const auto sample = layOutOneLine(QStringLiteral("0"), document()->defaultFont(), viewport,
                                          QTextOption(), true);
        const QTextLine line = sample->lineAt(0);
        screenLineHeight = line.height();
        if (line.leading() < 0)
            screenLineHeight += qCeil(line.leading());
    }
    return screenLineHeight;
}

qreal ReportLayout::textWidth() const {
    const int viewportWidth = viewport ? viewport->width() : 0;
    return (viewportWidth > 0 ? qreal(viewportWidth) : qreal(INT_MAX)) -
           2 * document()->documentMargin();
}

std::unique_ptr<QTextLayout> ReportLayout::screenLine(QStringView text) const {
    return layOutOneLine(text.toString(), longLineFont(), viewport, document()->defaultTextOption(),
                         true, QPointF(document()->documentMargin(), 0));
}

int ReportLayout::positionAt(const LongLines& lines, int k, qreal x) const {
    const int from = lines.starts[k];
    const int to = lines.end(k);
    const bool goesOn = k + 1 < lines.count();
    const QStringView text = lines.text();
    int end = to;
    while (goesOn && end > from && text[end - 1].isSpace())
        --end;
    const auto layout = screenLine(text.mid(from, end - from));
    const QTextLine line = layout->lineAt(0);
    if (x - line.x() >= line.naturalTextWidth())
        return goesOn ? to - 1 : to;
    return from + line.xToCursor(x);
}

void ReportLayout::forgetFontMetrics() {
    advances.clear();
    pairAdvances.clear();
    screenLineHeight = 0;
}

void ReportLayout::documentChanged(int from, int removed, int added) {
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

/// Marks the long lines whose text an edit at from changed as to be read and broken again.
void ReportLayout::forgetChangedLines(int from, int removed, int added) {
    // The whole document to be laid out again, as after a change of font: no text changed.
    const bool relayout = removed == 0 && added == document()->characterCount();
    for (QTextBlock block = document()->findBlock(from);
         block.isValid() && block.position() <= from + added; block = block.next()) {
        auto* lines = static_cast<LongLines*>(block.userData());
        if (!lines)
            continue;
        // A line started right after this one's text, such as the next entry, leaves it as it
        // was.
        const int end = block.position() + block.length() - 1;
        if (removed == 0 && from == end && lines->length == block.length() - 1)
            continue;
        lines->sourceStale = lines->sourceStale || !relayout;
        lines->breaksStale = true;
    }
}

/// Whether lines wrap at blanks and, where there are none, anywhere.
bool ReportLayout::wrapsAnywhereToo() const {
    return document()->defaultTextOption().wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;
}

bool ReportLayout::hasLongUnbrokenRun(const QTextBlock& block) {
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
void ReportLayout::layoutAnywhere(const QTextBlock& block) {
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

/// Gives block count screen lines; the view hears of a new document size later, as it may be
/// in the middle of its own measuring.
void ReportLayout::setLineCount(const QTextBlock& block, int count) {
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

/// The advance of c in 1/64 pixel, the unit that the toolkit's advances are whole in: the sums
/// below are then exact, and integer sums keep the loop over a long line short.
int ReportLayout::advance(char16_t c) {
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

/// The advance of the character at units[i]: a surrogate pair is one character, whose advance
/// its first unit carries (that of its glyph, maybe from another font).
int ReportLayout::advanceAt(const char16_t* units, int i, int length) {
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

/// Breaks a long line into screen lines of at most width: after its last blank that fits, or
/// anywhere where no blank does, or where the line would hold nothing but blanks.
void ReportLayout::breakLongLine(QStringView text, qreal width, std::vector<int>& starts) {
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
