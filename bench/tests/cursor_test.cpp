// The busy cursor: up while a handler runs, whichever event runs it; down while a message box
// waits for the user and once the handler has ended, also when it ends with an error; and a
// cursor that something else set is left alone.
#include "window.h"

#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <optional>

namespace {

using Shape = std::optional<Qt::CursorShape>;

/// The shape of the application's override cursor now; none when no override cursor is set.
Shape overrideShape() {
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor ? Shape(cursor->shape()) : std::nullopt;
}

void clickLabel(QWidget* label) {
    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, label->rect().center());
}

} // namespace

/// Records the override cursor at every message and at every change of the report area, that
/// is from inside the running handler.
class BusyCursor : public BenchTest {
protected:
    void SetUp() override {
        BenchTest::SetUp();
        Omniums::setMessageHandler([this](const std::u16string& text) {
            messages.push_back(QString::fromStdU16String(text));
            atMessages.push_back(overrideShape());
        });
        QObject::connect(Form1->Memo1, &QPlainTextEdit::textChanged, Form1->Memo1,
                         [this] { atAppends.push_back(overrideShape()); });
    }

    void TearDown() override {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        BenchTest::TearDown();
    }

    void forget() {
        messages.clear();
        atMessages.clear();
        atAppends.clear();
    }

    std::vector<Shape> atMessages, atAppends;
};

TEST_F(BusyCursor, IsUpWhileAHandlerRunsWhicheverEventRunsItAndDownAfterwards) {
    struct Case {
        const char* name;
        std::function<void()> act;
        bool showsMessage;
        bool appends;
    };
    const std::vector<Case> cases = {
        {"button click with a message",
         [] {
             typeInto(Form1->Edit1, "abc");
             QTest::mouseClick(Form1->Button2, Qt::LeftButton);
         },
         true, true},
        {"key down in Edit1",
         [] {
             typeInto(Form1->Edit1, "5");
             pressEnter(Form1->Edit1);
         },
         false, true},
        {"typed Enter in Edit2",
         [] {
             typeInto(Form1->Edit2, "[1,2]");
             pressEnter(Form1->Edit2);
         },
         false, true},
        {"focus leaving Edit5",
         [] {
             typeInto(Form1->Edit5, "(3)");
             clickInto(Form1->Edit4);
         },
         false, true},
        {"label click", [] { clickLabel(Form1->Label14); }, false, true},
        {"typed character on Clear set", [] { QTest::keyClick(Form1->Button4, Qt::Key_A); }, true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forget();
        c.act();
        EXPECT_EQ(messages.empty(), !c.showsMessage);
        EXPECT_EQ(atMessages, std::vector<Shape>(atMessages.size(), Qt::WaitCursor));
        EXPECT_EQ(atAppends.empty(), !c.appends);
        EXPECT_EQ(atAppends, std::vector<Shape>(atAppends.size(), Qt::WaitCursor));
        EXPECT_EQ(overrideShape(), std::nullopt);
    }
}

TEST_F(BusyCursor, IsDownWhenAHandlerEndsWithAnError) {
    // The range error of Edit6 stops the handler before it changes anything; the top-level
    // display shows it once the handler has ended.
    typeInto(Form1->Edit6, "65536");
    pressEnter(Form1->Edit6);
    EXPECT_EQ(messages, std::vector<QString>{"Range check error"});
    EXPECT_EQ(atMessages, std::vector<Shape>{std::nullopt});
    EXPECT_EQ(overrideShape(), std::nullopt);

    // "+, -, *" at range top 8191 stops inside its report, after some entries.
    typeInto(Form1->Edit6, "8191");
    pressEnter(Form1->Edit6);
    forget();
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    EXPECT_EQ(messages, std::vector<QString>{"Range check error"});
    EXPECT_EQ(atMessages, std::vector<Shape>{std::nullopt});
    EXPECT_FALSE(atAppends.empty());
    EXPECT_EQ(atAppends, std::vector<Shape>(atAppends.size(), Qt::WaitCursor));
    EXPECT_EQ(overrideShape(), std::nullopt);
}

TEST_F(BusyCursor, IsDownWhileARealMessageBoxWaitsAndUpAgainWhenTheHandlerGoesOn) {
    Omniums::setMessageHandler([this](const std::u16string& text) {
        messages.push_back(QString::fromStdU16String(text));
        atMessages.push_back(overrideShape());
        showMessageBox(text);
    });
    // While the box waits: the cursor that it shows, then a label click handled from inside
    // its loop, then OK.
    std::vector<Shape> whileBoxWaits;
    std::vector<Shape> appendsOfNestedHandler;
    MessageBoxCloser closer([&](QMessageBox&) {
        whileBoxWaits.push_back(overrideShape());
        const auto before = atAppends.size();
        clickLabel(Form1->Label14);
        appendsOfNestedHandler.assign(atAppends.begin() + static_cast<std::ptrdiff_t>(before),
                                      atAppends.end());
        whileBoxWaits.push_back(overrideShape());
        return true;
    });

    // Something else shows its own cursor all along; the bench leaves it alone.
    QApplication::setOverrideCursor(Qt::CrossCursor);
    typeInto(Form1->Edit1, "abc");
    forget();
    QTest::mouseClick(Form1->Button2, Qt::LeftButton);
    closer.stop();

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(atMessages, std::vector<Shape>{Qt::WaitCursor}); // before the box opens
    EXPECT_EQ(whileBoxWaits, (std::vector<Shape>{Qt::CrossCursor, Qt::CrossCursor}));
    EXPECT_FALSE(appendsOfNestedHandler.empty());
    EXPECT_EQ(appendsOfNestedHandler,
              std::vector<Shape>(appendsOfNestedHandler.size(), Qt::WaitCursor));
    // After the box the handler appends its own two entries, busy again.
    ASSERT_GE(atAppends.size(), appendsOfNestedHandler.size() + 2);
    EXPECT_EQ(atAppends.back(), Qt::WaitCursor);
    EXPECT_EQ(overrideShape(), Qt::CrossCursor);
    QApplication::restoreOverrideCursor();
    EXPECT_EQ(overrideShape(), std::nullopt);
}
