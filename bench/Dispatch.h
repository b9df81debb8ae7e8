// How the window runs its handlers: the busy cursor while they work, the report area laid out
// once when they end, and their errors held for the application instead of thrown through the
// toolkit.
#pragma once

#include "Application.h"

#include <exception>

/// Around every dispatch of a handler: the busy cursor while it runs, and the report area
/// brought up to date when it ends, also when it ends with an error.
class HandlerRun {
public:
    HandlerRun();
    ~HandlerRun();
    HandlerRun(const HandlerRun&) = delete;
    HandlerRun& operator=(const HandlerRun&) = delete;
};

/// While a message box waits for the user: the report shows what came before it, and the
/// pointer is the normal one, unless a handler runs from inside the box's loop.
class WaitForUser {
public:
    WaitForUser();
    ~WaitForUser();
    WaitForUser(const WaitForUser&) = delete;
    WaitForUser& operator=(const WaitForUser&) = delete;

private:
    int busyBefore;
};

/// Runs the handlers that an event or signal of the toolkit started; their error is held for
/// the application's notify rather than thrown through the toolkit.
template <class Handler>
void dispatch(Handler handler) {
    try {
        HandlerRun run;
        handler();
    } catch (...) {
        if (!Application::holdError(std::current_exception()))
            throw;
    }
}
