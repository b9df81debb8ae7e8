#include "Dispatch.h"

#include "ReportArea.h"

#include <QApplication>

namespace {

// Handlers started since the innermost message box began to wait (a handler may run inside the
// modal loop of another's box): these want the busy cursor, and the last of them to end brings
// the report up to date.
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

HandlerRun::HandlerRun() {
    holdReportLayout();
    ++handlersBusy;
    showBusyCursor();
}

HandlerRun::~HandlerRun() {
    releaseReportLayout();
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
