// The window's controls as the layout table gives them: factories, captions fitted to their
// room, and the key codes and typed characters that the handlers receive.
#pragma once

#include <QMessageBox>
#include <QPoint>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>

class QKeyEvent;
class QLabel;
class QLineEdit;

/// The layout's boxes were measured for a narrower face than this machine may have: a caption
/// that does not fit its room is squeezed horizontally rather than cut.
void fitCaption(QWidget* control, const QString& caption, int room);

template <class Control>
Control* makeControl(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* control = new Control(parent);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(left, top, width, height);
    return control;
}

QLabel* makeLabel(QWidget* parent, const char* name, int left, int top, int width, int height,
                  const QString& caption);
QLineEdit* makeEdit(QWidget* parent, const char* name, int left, int top, int width, int height);
QPushButton* makeButton(QWidget* parent, const char* name, int left, int top, int width, int height,
                        const QString& caption);

/// Writes text into field as a handler does: the text shows from its first character, whatever
/// its length.
void writeField(QLineEdit* field, const QString& text);

/// Ties a field to the caption next to it: the label's buddy, named by its text.
void nameByLabel(QWidget* field, QLabel* label);

/// The control's tool tip, and its accessible name where it has none yet.
void setHint(QWidget* control, const QString& hint);

/// A push button whose caption wraps onto several lines when the button is narrow.
class WrappingButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent*) override;
};

/// The top-left corner nearest to wanted at which a window whose frame has the given size lies
/// inside available, as far up and left as it must; available's top-left where it is larger.
QPoint insideArea(QPoint wanted, QSize frame, const QRect& available);

/// A message box that never grows past the available area of its screen. A text that the
/// toolkit's label cannot show readably (a word wider than the box, more lines than half the
/// screen), or too long for it to lay out at once, is shown in a read-only report view, which
/// breaks a line anywhere where it must, scrolls, and lays out only what is in view.
class ScreenBoundMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

    /// The longest text shown in the toolkit's label. The box wraps its label at several
    /// widths to size itself: 86,000 characters took seconds.
    static constexpr qsizetype longestLabelText = 10'000;

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showTextInView();
    void fitScreen();
};

/// The virtual key code of a key; 0 where the handlers have no use for it.
std::uint16_t virtualKey(int key);

/// The characters that a key press types, one 16-bit unit each; Enter types a carriage return.
QString typedCharacters(const QKeyEvent* event);
