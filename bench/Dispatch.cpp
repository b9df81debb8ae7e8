#include "Dispatch.h"

#include "BenchState.h"
#include "ReportAppend.h"

#include <QApplication>

namespace {

/// Puts up the busy cursor, or takes it down, as the handlers running ask. Only the one cursor
/// that was put up here is taken down: one that something else set stays.
void showBusyCursor() {
    HandlerRuns& runs = bench.runs;
    const bool wanted = runs.busy > 0;
    if (wanted && !runs.busyCursorShown)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (!wanted && runs.busyCursorShown)
        QApplication::restoreOverrideCursor();
    runs.busyCursorShown = wanted;
}

} // namespace

HandlerRun::HandlerRun() {
    holdReportLayout();
    ++bench.runs.busy;
    showBusyCursor();
}

HandlerRun::~HandlerRun() {
    releaseReportLayout();
    if (--bench.runs.busy == 0) {
        try {
            catchUpReport();
        } catch (const std::exception&) {
            // The entries are in the report; only their layout waits for the next paint.
        }
    }
    showBusyCursor();
}

WaitForUser::WaitForUser() : busyBefore(bench.runs.busy) {
    catchUpReport();
    bench.runs.busy = 0;
    showBusyCursor();
}

WaitForUser::~WaitForUser() {
    bench.runs.busy = busyBefore;
    showBusyCursor();
}
