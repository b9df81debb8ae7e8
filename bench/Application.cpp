#include "Application.h"

#include "Omniums.h"

#include <QString>
#include <exception>
#include <new>
#include <optional>
#include <string>

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("OmniumTest"));
}

bool Application::notify(QObject* receiver, QEvent* event) {
    std::optional<std::u16string> text;
    try {
        return QApplication::notify(receiver, event);
    } catch (const Omniums::ConversionError& error) {
        // what() is UTF-8 and may have lost lone surrogates; message() is exact.
        text = error.message();
    } catch (const std::exception& error) {
        text = QString::fromUtf8(error.what()).toStdU16String();
    }
    // Shown outside the handler so that the modal box does not run inside a catch block.
    Omniums::showMessage(*text);
    return false;
}
