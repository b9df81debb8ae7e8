// The application object: every error that escapes an event handler is shown in a message and
// the event loop goes on.
#pragma once

#include <QApplication>
#include <exception>

class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    /// Takes an error that escaped a handler run by the toolkit, so that it does not unwind
    /// through the toolkit's frames, which are built without cleanups for exceptions (their
    /// events and guards would leak or stay set). notify shows it once the toolkit has finished
    /// the event. False when no notify of an Application is running: the caller rethrows.
    static bool holdError(std::exception_ptr error);
};
