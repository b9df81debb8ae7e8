// Everything the bench keeps from one event to the next, in one object with one reset.
#pragma once

#include "Omniums.h"

#include <QPointer>
#include <cstdint>
#include <exception>

class QPlainTextEdit;

/// The sets and counters that the handlers share.
struct BenchState {
    Omniums::TarrSet currentSet;
    Omniums::TarrSet sandboxSet;
    std::uint16_t actionCounter = 0;
    std::uint16_t rangeTop = 7;
};

/// The handlers started since the innermost message box began to wait (a handler may run inside
/// the modal loop of another's box): these want the busy cursor, and the last of them to end
/// brings the report up to date. Kept by Dispatch.
struct HandlerRuns {
    int busy = 0;
    bool busyCursorShown = false; ///< put up by the handler runs, so theirs to take down
};

/// The report area that the entries go to, and the entries that it holds back from layout
/// while handlers run. Kept by ReportArea.
struct ReportBatch {
    QPointer<QPlainTextEdit> area; ///< the window's Memo1
    int holding = 0;               ///< handlers running that append without layout
    bool pending = false;          ///< entries appended since the view last caught up
    bool followEnd = false;        ///< the view showed the end before those entries
};

/// An error that escaped a handler, held until the notify that delivered the handler's event
/// ends. Kept by Application.
struct HeldError {
    int notifyDepth = 0; ///< Application::notify calls running, one inside another
    std::exception_ptr error;
    int heldAtDepth = 0; ///< the notify that delivered the event whose handler raised it
};

/// The one owner of all of it; each part is read and written only by the file that its comment
/// names (the state by the panels).
struct Bench {
    BenchState state;
    HandlerRuns runs;
    ReportBatch report;
    HeldError held;
};

extern Bench bench;

/// The bench as the program starts it: for a test or a benchmark run, before it makes its
/// application and window.
void startFreshBench();

// The shared state under the names that the handlers use.
extern Omniums::TarrSet& currentSet;
extern Omniums::TarrSet& sandboxSet;
extern std::uint16_t& actionCounter;
extern std::uint16_t& rangeTop;

/// Raises actionCounter by one and returns the new value; at 65535 it stores 0 and throws
/// Omniums::OverflowError.
std::uint16_t raiseActionCounter();
