#include "Dispatch.h"

#include "OmniumTestUnit1.h"

#include <QApplication>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>
#include <climits>

namespace {

/// The report area's layout. A line without blanks gives the toolkit's word wrapping no place
/// to break, and it then measures the rest of the line again for every screen line: hours for
/// the longest set-constructor texts. Such a line is broken anywhere instead, in linear time;
/// every other line wraps at its blanks as before.
class ReportLayout : public QPlainTextDocumentLayout {
public:
    /// view: the widget that the text is wrapped to.
    ReportLayout(QTextDocument* document, QWidget* view)
        : QPlainTextDocumentLayout(document), viewport(view) {}

    QRectF blockBoundingRect(const QTextBlock& block) const override {
        if (block.isValid() && block.layout()->lineCount() == 0 &&
            document()->defaultTextOption().wrapMode() ==
                QTextOption::WrapAtWordBoundaryOrAnywhere &&
            hasLongUnbrokenRun(block))
            const_cast<ReportLayout*>(this)->layoutAnywhere(block);
        return QPlainTextDocumentLayout::blockBoundingRect(block);
    }

private:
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
        // The width that the view gives the layout: its viewport's.
        const int viewportWidth = viewport ? viewport->width() : 0;
        const qreal width =
            (viewportWidth > 0 ? qreal(viewportWidth) : qreal(INT_MAX)) - 2 * margin;
        qreal height = 0;
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(width);
            line.setPosition(QPointF(margin, height));
            height += line.height();
            if (line.leading() < 0)
                height += qCeil(line.leading());
        }
        layout->endLayout();
        const int linesBefore = doc->lineCount();
        const_cast<QTextBlock&>(block).setLineCount(block.isVisible() ? layout->lineCount() : 0);
        // The view may be in the middle of its own measuring: it hears of the new size later.
        if (doc->lineCount() != linesBefore && !sizeChangePosted) {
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

    QPointer<QWidget> viewport;
    bool sizeChangePosted = false;
};

// While a handler runs, the report area takes its entries without laying them out; when the
// handler ends (or a message box is about to show) it lays out what comes into view, once.
// Otherwise the view would lay out, for each entry, that entry and then the one before again,
// whether or not either stays in view.
bool reportPending = false;   // entries appended since the view last caught up
bool reportFollowEnd = false; // the view showed the end before those entries

void catchUpReport() {
    if (!reportPending || !Form1)
        return;
    reportPending = false;
    QPlainTextEdit* memo = Form1->Memo1;
    QAbstractTextDocumentLayout* layout = memo->document()->documentLayout();
    layout->blockSignals(false);
    emit layout->documentSizeChanged(layout->documentSize()); // the scroll bars take it in
    if (reportFollowEnd) {
        // A visible view measures its way from the old top line to the new one, laying out
        // every entry in between; with its updates off it just takes the new top line.
        memo->viewport()->setUpdatesEnabled(false);
        memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
        memo->viewport()->setUpdatesEnabled(true);
    }
    memo->viewport()->update();
}

// Handlers running at all (a handler may run inside the modal loop of another's message box),
// and those started since the innermost message box began to wait: these want the busy cursor.
int handlersRunning = 0;
int handlersBusy = 0;
bool busyCursorShown = false;

/// Puts up the busy cursor, or takes it down, as handlersBusy asks. Only the one cursor that
/// was put up here is taken down: one that something else set stays.
void showBusyCursor() {
    const bool wanted = handlersBusy > 0;
    if (wanted && !busyCursorShown)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (!wanted && busyCursorShown)
        QApplication::restoreOverrideCursor();
    busyCursorShown = wanted;
}

} // namespace

void useReportLayout(QPlainTextEdit* memo) {
    auto* report = new QTextDocument(memo);
    report->setDocumentLayout(new ReportLayout(report, memo->viewport()));
    report->setDefaultFont(memo->font());
    report->documentLayout()->setPaintDevice(memo->viewport()); // as for the view's own one
    memo->setDocument(report);
}

HandlerRun::HandlerRun() {
    ++handlersRunning;
    ++handlersBusy;
    showBusyCursor();
}

HandlerRun::~HandlerRun() {
    --handlersRunning;
    if (--handlersBusy == 0) {
        try {
            catchUpReport();
        } catch (const std::exception&) {
            // The entries are in the report; only their layout waits for the next paint.
        }
    }
    showBusyCursor();
}

WaitForUser::WaitForUser() : busyBefore(handlersBusy) {
    catchUpReport();
    handlersBusy = 0;
    showBusyCursor();
}

WaitForUser::~WaitForUser() {
    handlersBusy = busyBefore;
    showBusyCursor();
}

void appendReport(const QString& entry) {
    QPlainTextEdit* memo = Form1->Memo1;
    if (handlersRunning == 0) {
        memo->appendPlainText(entry);
        return;
    }
    QTextDocument* document = memo->document();
    if (!reportPending) {
        const QScrollBar* bar = memo->verticalScrollBar();
        reportFollowEnd = memo->isVisible() && bar->value() >= bar->maximum();
        document->documentLayout()->blockSignals(true);
        reportPending = true;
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
    end.insertText(entry);
    end.endEditBlock();
}
