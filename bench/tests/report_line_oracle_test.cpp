// The report's long-line view held against the toolkit's own QPlainTextEdit: with the length
// from which a line is the view's own lowered, so that the toolkit can lay the same lines out,
// both get the same seeded random keys and clicks, and after every event their screen lines,
// text, cursor, selection and clipboard agree. The differences kept on purpose are named where
// they arise: breaks after blanks only, one line height, no dragging of selected text, and
// Shift+click by characters after a double click.
#include "ReportArea.h"
#include "seeded_sessions.h"
#include "widget_test.h"

#include <QClipboard>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

using seeded::below;
using seeded::oneIn;

// Letters, digits and blanks, and letters of two units each. Deliberate differences that the
// alphabet keeps clear of:
// - The view breaks a line after any blank; the toolkit follows the Unicode line-breaking rules,
//   which also break after some punctuation and never before a comma or a dot after a blank.
// - The view's screen lines are all of the font's height, so that a line of millions of screen
//   lines scrolls by arithmetic; the toolkit's grow around a glyph from a taller font (such as
//   U+1D400 from a mathematical font), so that the same pixel lies in another line.
const QStringList alphabet = [] {
    QStringList characters;
    for (const char16_t* c :
         {u"a", u"b", u"w", u"M", u"0", u"1", u"8", u" ", u" ",          u" ",
          u" ", u"é", u"ß", u"Ω", u"x", u"y", u"i", u"l", u"\U00010000", u"\U00010400"})
        characters << QString::fromUtf16(c);
    return characters;
}();

QString randomWords(std::mt19937_64& random, int length) {
    QString text;
    while (text.size() < length) {
        if (oneIn(random, 25)) // now and then a word too long for a screen line
            text += QString(40 + below(random, 60), alphabet[below(random, 7)][0]);
        else
            text += alphabet[below(random, static_cast<int>(alphabet.size()))];
    }
    return text;
}

struct State {
    QString text;
    int position = 0;
    int anchor = 0;
    std::vector<std::vector<int>> lines; // screen line starts of each block
    bool operator==(const State&) const = default;
};

QString describe(const State& s) {
    QString lines;
    for (const auto& block : s.lines) {
        lines += u'[';
        for (const int start : block)
            lines += QString::number(start) + u' ';
        lines += u']';
    }
    return QStringLiteral("cursor %1 anchor %2 lines %3 text \"%4\"")
        .arg(s.position)
        .arg(s.anchor)
        .arg(lines, s.text);
}

struct Event {
    QString what;
    std::function<void(QPlainTextEdit*)> send;
    bool copies = false;       // puts something on the clipboard
    bool selectsWord = false;  // a double click: the toolkit's view then selects by words
    bool endsWordwise = false; // a press that leaves the toolkit's view selecting by characters
};

/// What the pointer did last, which decides what the toolkit's view does next.
struct Pointer {
    QPoint lastDoubleClick{-1000, -1000};
    bool wordwise = false;
};

Event key(Qt::Key k, Qt::KeyboardModifiers modifiers, const QString& name) {
    return {name, [=](QPlainTextEdit* e) { QTest::keyClick(e, k, modifiers); }};
}

void moveWithButton(QWidget* w, QPoint p) {
    QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

int startDragDistance() {
    return QGuiApplication::styleHints()->startDragDistance();
}

/// A double click as the user makes it: press, release, the second press, release.
void doubleClick(QWidget* w, QPoint p) {
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, p);
}

class ReportLineOracle : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        QGuiApplication::styleHints()->setCursorFlashTime(0);
        view = new ReportMemo(host.get());
        view->setLongLineForTests(longLine);
        plain = new QPlainTextEdit(host.get());
        // The view measures and draws its long lines without kerning (the widths of their
        // characters must add up); for the lines that the toolkit lays out it keeps the font's.
        // Both get a font without it.
        QFont font = plain->font();
        font.setKerning(false);
        plain->setFont(font);
        view->setFont(font);
        int x = 10;
        for (QPlainTextEdit* edit : {static_cast<QPlainTextEdit*>(view), plain}) {
            edit->setGeometry(x, 10, width, height);
            edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            x += width + 10;
        }
        showHost(QSize(2 * width + 30, height + 20));
    }

    State stateOf(QPlainTextEdit* edit) const {
        State s{
            edit->toPlainText(), edit->textCursor().position(), edit->textCursor().anchor(), {}};
        for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next()) {
            if (edit == view) {
                s.lines.push_back(view->screenLineStarts(block));
            } else {
                std::vector<int> starts;
                for (int k = 0; k < block.layout()->lineCount(); ++k)
                    starts.push_back(block.layout()->lineAt(k).textStart());
                s.lines.push_back(starts);
            }
        }
        return s;
    }

    /// How the view differs from the toolkit's view, or nothing, given what each copied.
    std::string disagreement(const QString& viewCopy = {}, const QString& plainCopy = {}) const {
        const State got = stateOf(view);
        const State expected = stateOf(plain);
        if (got != expected || viewCopy != plainCopy)
            return "view:    " + describe(got).toStdString() + " clipboard \"" +
                   viewCopy.toStdString() + "\"\ntoolkit: " + describe(expected).toStdString() +
                   " clipboard \"" + plainCopy.toStdString() + "\"";
        // A long line keeps no lines of the toolkit's layout: asked about them, the toolkit
        // would shape the whole line (seconds and gigabytes at tens of millions).
        for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next())
            if (b.length() > longLine + 1 && b.layout()->lineCount() > 0)
                return "line " + std::to_string(b.blockNumber()) + " of " +
                       std::to_string(b.length() - 1) + " characters keeps the toolkit's lines";
        return {};
    }

    /// The events that may come next, one of each kind.
    std::vector<Event> nextEvents(std::mt19937_64& random, Pointer& pointer) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        std::vector<Event> events;
        const Qt::KeyboardModifiers mods[] = {Qt::NoModifier, Qt::ShiftModifier};
        const char* modNames[] = {"", "Shift+"};
        const int m = below(random, 2);
        const struct {
            Qt::Key k;
            const char* name;
        } moves[] = {{Qt::Key_Left, "Left"}, {Qt::Key_Right, "Right"}, {Qt::Key_Up, "Up"},
                     {Qt::Key_Down, "Down"}, {Qt::Key_Home, "Home"},   {Qt::Key_End, "End"}};
        const auto& move = moves[below(random, 6)];
        events.push_back(key(move.k, mods[m], QString(modNames[m]) + move.name));
        events.push_back(key(Qt::Key_Delete, Qt::NoModifier, "Delete"));
        if (oneIn(random, 8)) // more lines than one, long and short
            events.push_back(key(Qt::Key_Return, Qt::NoModifier, "Enter"));
        events.push_back(key(Qt::Key_Backspace, Qt::NoModifier, "Backspace"));
        const QString character = alphabet[below(random, static_cast<int>(alphabet.size()))];
        events.push_back(
            {QStringLiteral("type \"%1\"").arg(character), [character](QPlainTextEdit* e) {
                 QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, character, Qt::NoModifier);
             }});
        Event copy = key(Qt::Key_C, Qt::ControlModifier, "Ctrl+C");
        copy.copies = true;
        events.push_back(copy);
        const QString pasted = randomWords(random, below(random, 30));
        events.push_back(
            {QStringLiteral("paste \"%1\"").arg(pasted), [pasted, clipboard](QPlainTextEdit* e) {
                 clipboard->setText(pasted);
                 QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
             }});
        events.push_back(key(Qt::Key_Z, Qt::ControlModifier, "Ctrl+Z"));
        QPoint p(below(random, width - 20), below(random, height - 20));
        // A press right after a double click there is the toolkit's triple click.
        if ((p - pointer.lastDoubleClick).manhattanLength() < 4 * startDragDistance())
            p = QPoint((p.x() + width / 2) % (width - 20), p.y());
        const QPoint p2(below(random, width - 20), below(random, height - 20));
        const QTextCursor selection = plain->textCursor();
        const int pressedAt = plain->cursorForPosition(p).position();
        const bool pressInSelection = selection.hasSelection() &&
                                      pressedAt >= selection.selectionStart() &&
                                      pressedAt <= selection.selectionEnd();
        Event click{QStringLiteral("click at %1,%2").arg(p.x()).arg(p.y()), [p](QPlainTextEdit* e) {
                        QTest::mouseClick(e->viewport(), Qt::LeftButton, Qt::NoModifier, p);
                    }};
        // The toolkit's view selects by words after a double click until a press of its own
        // outside the selection.
        click.endsWordwise = !pressInSelection;
        events.push_back(click);
        // Deliberate: after a double click, the toolkit's view extends the selection by words
        // on a Shift+click, from the word clicked then; the view extends it by characters from
        // its anchor, as after any other selecting.
        if (!pointer.wordwise)
            events.push_back({QStringLiteral("Shift+click at %1,%2").arg(p.x()).arg(p.y()),
                              [p](QPlainTextEdit* e) {
                                  QTest::mouseClick(e->viewport(), Qt::LeftButton,
                                                    Qt::ShiftModifier, p);
                              }});
        // Deliberate: a press inside the selection and a drag move the selected text in the
        // toolkit's view; in a long line they select anew.
        if (!pressInSelection) {
            Event drag{QStringLiteral("drag from %1,%2 to %3,%4")
                           .arg(p.x())
                           .arg(p.y())
                           .arg(p2.x())
                           .arg(p2.y()),
                       [p, p2](QPlainTextEdit* e) {
                           QTest::mousePress(e->viewport(), Qt::LeftButton, Qt::NoModifier, p);
                           moveWithButton(e->viewport(), p2);
                           QTest::mouseRelease(e->viewport(), Qt::LeftButton, Qt::NoModifier, p2);
                       }};
            drag.endsWordwise = true;
            events.push_back(drag);
        }
        Event doubleClicked{QStringLiteral("double-click at %1,%2").arg(p.x()).arg(p.y()),
                            [p, &pointer](QPlainTextEdit* e) {
                                doubleClick(e->viewport(), p);
                                pointer.lastDoubleClick = p;
                            }};
        doubleClicked.selectsWord = true;
        events.push_back(doubleClicked);
        return events;
    }

    static constexpr int longLine = 60;
    static constexpr int width = 320;
    static constexpr int height = 420; // every line of the texts below in view
    ReportMemo* view = nullptr;
    QPlainTextEdit* plain = nullptr;
};

// The cases that the seeded runs come upon now and then, each run every time, in lines long
// enough to be the view's own.
TEST_F(ReportLineOracle, AgreesWithTheToolkitsViewOnKnownCases) {
    const QString pair = QString::fromUtf16(u"\U00010400");
    const QString words = QStringLiteral("a line of words for the view to lay out itself, ") +
                          QStringLiteral("longer than the length from which it does ");
    const QString unbroken = QString(120, u'8') + QStringLiteral(" tail");
    const auto right = key(Qt::Key_Right, Qt::NoModifier, "Right");
    const auto shiftRight = key(Qt::Key_Right, Qt::ShiftModifier, "Shift+Right");
    const struct {
        QString text;
        int cursor;
        std::vector<Event> events;
    } cases[] = {
        {words, 10, {shiftRight, shiftRight, shiftRight, right}},
        {words, 10, {shiftRight, shiftRight, key(Qt::Key_Left, Qt::NoModifier, "Left")}},
        {words, 10, {shiftRight, shiftRight, key(Qt::Key_Delete, Qt::NoModifier, "Delete")}},
        {words + pair + words,
         static_cast<int>(words.size()),
         {key(Qt::Key_Delete, Qt::NoModifier, "Delete")}},
        {words + pair + words, static_cast<int>(words.size()), {right, shiftRight}},
        {words + pair + words,
         static_cast<int>(words.size()) + 2,
         {key(Qt::Key_Left, Qt::NoModifier, "Left"),
          key(Qt::Key_Backspace, Qt::NoModifier, "Backspace")}},
        {unbroken,
         3,
         {key(Qt::Key_End, Qt::NoModifier, "End"), key(Qt::Key_Down, Qt::NoModifier, "Down"),
          key(Qt::Key_Up, Qt::NoModifier, "Up"), key(Qt::Key_Up, Qt::ShiftModifier, "Shift+Up")}},
        {words + words,
         5,
         {key(Qt::Key_Down, Qt::NoModifier, "Down"), key(Qt::Key_Down, Qt::NoModifier, "Down"),
          key(Qt::Key_End, Qt::NoModifier, "End"),
          key(Qt::Key_Down, Qt::ShiftModifier, "Shift+Down")}},
    };
    for (const auto& c : cases) {
        for (QPlainTextEdit* edit : {static_cast<QPlainTextEdit*>(view), plain}) {
            edit->setPlainText(c.text);
            QTextCursor cursor = edit->textCursor();
            cursor.setPosition(c.cursor);
            edit->setTextCursor(cursor);
        }
        for (const Event& event : c.events) {
            SCOPED_TRACE(testing::Message() << c.text.left(20).toStdString() << "... at "
                                            << c.cursor << ", " << event.what.toStdString());
            event.send(view);
            event.send(plain);
            QCoreApplication::processEvents();
            EXPECT_EQ(disagreement(), "");
        }
    }
}

TEST_F(ReportLineOracle, AgreesWithTheToolkitsViewOnSeededKeysAndClicks) {
    Pointer pointer;
    seeded::runSessions([&](std::mt19937_64& random, seeded::Log& log) {
        pointer.wordwise = false;
        const QString start = randomWords(random, below(random, 500));
        view->setPlainText(start);
        plain->setPlainText(start);
        for (QPlainTextEdit* edit : {static_cast<QPlainTextEdit*>(view), plain}) {
            edit->setFocus();
            edit->repaint();
        }
        log.add(QStringLiteral("start, %1 characters").arg(start.size()));
        if (const std::string why = disagreement(); !why.empty()) {
            ADD_FAILURE() << why;
            return false;
        }
        for (int step = 0; step < 60; ++step) {
            const std::vector<Event> events = nextEvents(random, pointer);
            const Event& event = events[below(random, static_cast<int>(events.size()))];
            if (event.selectsWord)
                pointer.wordwise = true;
            else if (event.endsWordwise)
                pointer.wordwise = false;
            log.add(event.what);
            const auto [viewCopy, plainCopy] = seeded::sendToBoth(
                event.send, static_cast<QPlainTextEdit*>(view), plain, event.copies);
            QCoreApplication::processEvents();
            if (const std::string why = disagreement(viewCopy, plainCopy); !why.empty()) {
                ADD_FAILURE() << why;
                return false;
            }
            const State got = stateOf(view);
            log.amend(QStringLiteral(" -> cursor %1 anchor %2 top line %3")
                          .arg(got.position)
                          .arg(got.anchor)
                          .arg(view->topLine()));
        }
        return true;
    });
}

} // namespace
