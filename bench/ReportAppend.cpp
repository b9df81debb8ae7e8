#include "ReportAppend.h"

#include "BenchState.h"
#include "Omniums.h"
#include "ReportArea.h"
#include "ReportLayout.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

QString reportSeparator(QStringView indent) {
    QString separator = QStringLiteral("\r\n");
    return separator.append(indent).append(QString(59, u'-'));
}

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
    if (!memo)
        return;
    QTextDocument* document = memo->document();
    // The document's buffer may move whole as it grows by the entry.
    Omniums::ensureMemoryFor(
        2 * static_cast<std::size_t>(document->characterCount() + entry.size()) * sizeof(QChar));
    // The program's entries are not the user's to undo: they start the undo history afresh, as
    // a text that the program sets in a field does.
    document->setUndoRedoEnabled(false);
    const struct UndoAgain {
        QTextDocument* document;
        ~UndoAgain() { document->setUndoRedoEnabled(true); }
    } undoAgain{document};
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
