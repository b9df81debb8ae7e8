// A fixture that starts the bench as the main block does, with messages recorded instead of
// shown, and helpers that read what the window shows.
#pragma once

#include "Application.h"
#include "OmniumTestUnit1.h"
#include "message_box_closer.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

/// Readable failure output for Qt's texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

/// Label4's text for a working range of `members` members, spelled out as the user reads it.
inline QString expectedCapacityText(int members) {
    return "The TarrSet type declared in unit Omniums allows to register " +
           QString::number(members) +
           " sets members.\r\nA numbering of members starts from 0, so the largest member will "
           "be " +
           QString::number(members - 1) + ".";
}

/// Every line of Memo1, as the user reads it.
inline QStringList memoLines() {
    QStringList lines;
    for (QTextBlock block = Form1->Memo1->document()->begin(); block.isValid();
         block = block.next())
        lines << block.text();
    return lines;
}

/// The lines that were appended after the first `before` lines.
inline QStringList linesAfter(qsizetype before) {
    return memoLines().mid(before);
}

/// Gives a control the focus as the user would: by a click on it.
inline void clickInto(QWidget* control) {
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
}

/// Replaces a field's text as the user would: focus it, select all, type.
inline void typeInto(QLineEdit* field, const QString& text) {
    if (QApplication::focusWidget() != field)
        clickInto(field);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

inline void pressEnter(QWidget* control) {
    QTest::keyClick(control, Qt::Key_Return);
}

/// The four fields of the sandbox, compared at once.
struct SandboxFields {
    QString edit2, edit3, edit4, edit5;
    bool operator==(const SandboxFields&) const = default;
    friend void PrintTo(const SandboxFields& f, std::ostream* out) {
        *out << "Edit2 " << f.edit2.left(60).toStdString() << " | Edit3 "
             << f.edit3.left(60).toStdString() << " | Edit4 " << f.edit4.left(60).toStdString()
             << " | Edit5 " << f.edit5.left(60).toStdString();
    }
};

inline SandboxFields sandboxFields() {
    return {Form1->Edit2->text(), Form1->Edit3->text(), Form1->Edit4->text(), Form1->Edit5->text()};
}

class BenchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The unit's start values, for runs of several tests in one process.
        startFreshBench();

        application = std::make_unique<Application>(argc, argv);
        window = std::make_unique<TForm1>();
        Form1 = window.get();
        previousHandler = Omniums::setMessageHandler([this](const std::u16string& text) {
            messages.push_back(QString::fromStdU16String(text));
        });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void TearDown() override {
        Omniums::setMessageHandler(previousHandler);
        window.reset();
        Form1 = nullptr;
        application.reset();
    }

    std::vector<QString> messages;

private:
    int argc = 1;
    char name[11] = "bench_test";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<Application> application;
    std::unique_ptr<TForm1> window;
    Omniums::MessageHandler previousHandler;
};
