#include "Application.h"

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

namespace {

int notifyDepth = 0;
std::exception_ptr heldError;
int heldAtDepth = 0; // the notify that delivered the event whose handler raised it

} // namespace

bool Application::holdError(std::exception_ptr error) {
    if (notifyDepth == 0 || qobject_cast<Application*>(qApp) == nullptr)
        return false;
    heldError = std::move(error);
    heldAtDepth = notifyDepth;
    return true;
}

bool Application::notify(QObject* receiver, QEvent* event) {
    std::optional<std::u16string> text;
    try {
        ++notifyDepth;
        bool result = false;
        try {
            result = QApplication::notify(receiver, event);
        } catch (...) {
            --notifyDepth;
            throw;
        }
        --notifyDepth;
        // Only that notify shows it: one nested inside the event, such as the repaint that a
        // press starts, would show the modal box in the middle of its painting.
        if (heldError && notifyDepth < heldAtDepth)
            std::rethrow_exception(std::exchange(heldError, nullptr));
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
