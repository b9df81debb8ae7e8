// Closes the real message boxes that a window test or benchmark lets the bench show.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <utility>

/// While it lives, looks every 10 ms for an open message box and closes it with its OK button,
/// as the user would. onBox sees each box first, while it is open, and returns whether to close
/// it now; a box that it keeps open is offered again at the next look, and one that it closed
/// itself is left alone.
class MessageBoxCloser {
public:
    using OnBox = std::function<bool(QMessageBox&)>;

    explicit MessageBoxCloser(OnBox onBox = [](QMessageBox&) { return true; })
        : onBox_(std::move(onBox)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            if (onBox_(*box) && box->isVisible())
                box->button(QMessageBox::Ok)->click();
        });
        timer_.start(10);
    }

    MessageBoxCloser(const MessageBoxCloser&) = delete;
    MessageBoxCloser& operator=(const MessageBoxCloser&) = delete;

    /// No box is closed after this.
    void stop() { timer_.stop(); }

private:
    OnBox onBox_;
    QTimer timer_;
};
