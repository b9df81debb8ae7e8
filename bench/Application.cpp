#include "Application.h"

#include "BenchState.h"
#include "Omniums.h"

#include <QString>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <utility>

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("OmniumTest"));
}

bool Application::holdError(std::exception_ptr error) {
    HeldError& held = bench.held;
    if (held.notifyDepth == 0 || qobject_cast<Application*>(qApp) == nullptr)
        return false;
    held.error = std::move(error);
    held.heldAtDepth = held.notifyDepth;
    return true;
}

bool Application::notify(QObject* receiver, QEvent* event) {
    std::optional<std::u16string> text;
    HeldError& held = bench.held;
    try {
        ++held.notifyDepth;
        bool result = false;
        try {
            result = QApplication::notify(receiver, event);
        } catch (...) {
            --held.notifyDepth;
            throw;
        }
        --held.notifyDepth;
        // Only that notify shows it: one nested inside the event, such as the repaint that a
        // press starts, would show the modal box in the middle of its painting.
        if (held.error && held.notifyDepth < held.heldAtDepth)
            std::rethrow_exception(std::exchange(held.error, nullptr));
        return result;
    } catch (const Omniums::ConversionError& error) {
        // what() is UTF-8 and may have lost lone surrogates; message() is exact.
        text = error.message();
    } catch (const std::bad_alloc&) {
        // what() of the standard library names a type, not what happened.
        text = u"Out of memory";
    } catch (const std::exception& error) {
        text = QString::fromUtf8(error.what()).toStdU16String();
    }
    // Shown outside the handler so that the modal box does not run inside a catch block.
    Omniums::showMessage(*text);
    return false;
}
