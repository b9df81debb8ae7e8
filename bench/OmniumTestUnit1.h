// The test bench window: one form, its 31 controls and one handler per control event, each
// handing over to the panel that does the work. With it come the state that the handlers share
// (BenchState.h) and the free helpers of the panels.
#pragma once

#include "BenchState.h"
#include "Experiments.h"
#include "Sandbox.h"
#include "SingleSet.h"
#include "Texts.h"

#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>

class ContentScroller;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Controls, named as the objects they are (objectName() gives the same name).
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label12;
    QLineEdit* Edit1;
    QPlainTextEdit* Memo1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;
    QPushButton* Button1;
    QPushButton* Button5;
    QPushButton* Button7;
    QLineEdit* Edit6;
    QGroupBox* GroupBox1;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Label8;
    QLabel* Label9;
    QLabel* Label10;
    QLabel* Label11;
    QLabel* Label109;
    QLabel* Label110;
    QLabel* Label13;
    QLabel* Label14;
    QLineEdit* Edit2;
    QPushButton* Button6;
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    QLineEdit* Edit5;

    // Handlers. Key codes are virtual key codes (Enter is 13); typed characters are passed as
    // the character itself (Enter is the character 13).
    void FormCreate(QObject* Sender);
    void Edit6Exit(QObject* Sender);
    void Edit6KeyPress(QObject* Sender, char16_t& Key);
    void Button5Click(QObject* Sender);

    void Edit1Enter(QObject* Sender);
    void Edit1KeyDown(QObject* Sender, std::uint16_t& Key, Qt::KeyboardModifiers Shift);
    void Button2Click(QObject* Sender);
    void Button3Click(QObject* Sender);
    void Button4Click(QObject* Sender);
    void Button4KeyPress(QObject* Sender, char16_t& Key);

    void Button1Click(QObject* Sender);
    void Button7Click(QObject* Sender);

    void Edit2Exit(QObject* Sender);
    void Edit2KeyPress(QObject* Sender, char16_t& Key);
    void Button6Click(QObject* Sender);
    void Edit5Exit(QObject* Sender);
    void Edit5KeyPress(QObject* Sender, char16_t& Key);
    void Label5Click(QObject* Sender);
    void Label8Click(QObject* Sender);
    void Label13Click(QObject* Sender);
    void Label14Click(QObject* Sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setupWindow();
    void setupLeftHalf();
    void setupSandbox();
    void bindEvents();
    void onFocusChanged(QWidget* old, QWidget* now);
    /// At 482, 10 where the screen allows it, else moved into the screen's available area;
    /// made to fit that area where it is smaller than the layout.
    void keepOnScreen();

    ContentScroller* scroller;    // where the screen is smaller than the layout
    bool focusArrived = false;    // the window has had the focus once
    bool placedWithFrame = false; // kept on the screen with its frame's size known

    // Made once their controls are.
    std::optional<SingleSetPanel> singleSet;
    std::optional<SandboxPanel> sandbox;
};

extern TForm1* Form1;

/// The window's message handler: a modal box with one OK button, captioned with the
/// application's name. Installed with Omniums::setMessageHandler by the main block.
void showMessageBox(const std::u16string& text);
