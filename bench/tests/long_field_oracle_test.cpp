// The long field held against the toolkit's own QLineEdit in normal echo mode: on texts that fit
// into the field, both get the same seeded random keys and clicks, and after every event their
// text, cursor, selection, clipboard and pixels agree. The differences kept on purpose are named
// where the events are made: Ctrl+Home and Ctrl+End, Left and Right on a selection, Ctrl+Delete
// and Ctrl+Backspace where the word step selects nothing, the triple click, and undo.
#include "LongLineEdit.h"
#include "seeded_sessions.h"
#include "widget_test.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStyleHints>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using seeded::below;
using seeded::oneIn;

/// What a field shows of its text to the user.
struct State {
    QString text;
    int cursor = 0;
    int selectionStart = -1;
    QString selected;
    bool operator==(const State&) const = default;
};

State stateOf(const QLineEdit& field) {
    return {field.text(), field.cursorPosition(), field.selectionStart(), field.selectedText()};
}

/// Gives field the cursor and selection of s.
void select(QLineEdit* field, const State& s) {
    const int length = static_cast<int>(s.selected.size());
    if (length == 0)
        field->setCursorPosition(s.cursor);
    else if (s.cursor == s.selectionStart)
        field->setSelection(s.selectionStart + length, -length);
    else
        field->setSelection(s.selectionStart, length);
}

QString describe(const State& s) {
    QString text;
    for (const QChar c : s.text)
        text += c.unicode() < 0x7F ? QString(c) : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16);
    return QStringLiteral("\"%1\" cursor %2 selection %3 \"%4\"")
        .arg(text)
        .arg(s.cursor)
        .arg(s.selectionStart)
        .arg(s.selected);
}

// Letters, digits, blanks, the toolkit's word separators, a letter and a symbol outside ASCII,
// and characters of two units each (a letter and a symbol).
const QStringList alphabet = [] {
    QStringList characters;
    for (const char16_t* c :
         {u"a", u"b", u"z", u"Q",  u"0", u"7",          u"_",          u" ",
          u" ", u" ", u".", u",",  u"-", u"[",          u")",          u"'",
          u"=", u"é", u"ß", u"中", u"§", u"€",          u"!",          u"x",
          u"y", u"9", u"3", u"é",  u"Ω", u"\U0001D400", u"\U0001F600", u"\U00010400"})
        characters << QString::fromUtf16(c);
    return characters;
}();

QString randomText(std::mt19937_64& random, int length) {
    QString text;
    while (text.size() < length)
        text += alphabet[below(random, static_cast<int>(alphabet.size()))];
    return text;
}

constexpr int fieldWidth = 300;

class LongFieldOracle : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        QGuiApplication::styleHints()->setCursorFlashTime(0); // the caret stays on
        field = new LongLineEdit(host.get());
        plain = new QLineEdit(host.get());
        field->setGeometry(10, 10, width, 21);
        plain->setGeometry(10, 45, width, 21);
        // A click would give one of them the focus and take it, and the selection, from the
        // other; keys and clicks reach each without it.
        field->setFocusPolicy(Qt::NoFocus);
        plain->setFocusPolicy(Qt::NoFocus);
        showHost(QSize(width + 20, 80));
    }

    /// The text that fits into both fields without scrolling.
    bool fits(const QString& text) const {
        return plain->fontMetrics().horizontalAdvance(text) < width - 12;
    }

    static constexpr int width = fieldWidth;
    LongLineEdit* field = nullptr;
    QLineEdit* plain = nullptr;
};

/// One event, given to both fields.
struct Event {
    QString what;
    std::function<void(QLineEdit*)> send;
    bool undo = false;
    bool redo = false;
    bool copies = false; // puts something on the clipboard
};

Event key(Qt::Key k, Qt::KeyboardModifiers modifiers, const QString& name) {
    return {name, [=](QLineEdit* w) {
                Qt::KeyboardModifiers sent = modifiers;
                // Deliberate: Ctrl+Home and Ctrl+End (the keys for the ends of a document) take
                // the long field to the ends of its text, which may be millions of characters
                // away; the toolkit's field ignores them.
                const bool toolkit = !qobject_cast<LongLineEdit*>(w);
                if (toolkit && (k == Qt::Key_Home || k == Qt::Key_End))
                    sent &= ~Qt::ControlModifier;
                // Deliberate: Left and Right on a selection end it at its start or its end, as
                // most fields do; the toolkit's, unless it completes inline, moves one character
                // on from the cursor.
                if (toolkit && w->hasSelectedText() && modifiers == Qt::NoModifier &&
                    (k == Qt::Key_Left || k == Qt::Key_Right)) {
                    w->setCursorPosition(k == Qt::Key_Left ? w->selectionStart()
                                                           : w->selectionEnd());
                    return;
                }
                // Deliberate: Ctrl+Delete and Ctrl+Backspace remove what a word step selects, and
                // nothing where that leaves no selection; the toolkit's field then removes the
                // character after the cursor, also for Ctrl+Backspace.
                if (toolkit && modifiers == Qt::ControlModifier &&
                    (k == Qt::Key_Delete || k == Qt::Key_Backspace)) {
                    QTest::keyClick(w, k == Qt::Key_Delete ? Qt::Key_Right : Qt::Key_Left,
                                    Qt::ControlModifier | Qt::ShiftModifier);
                    if (w->hasSelectedText())
                        QTest::keyClick(w, Qt::Key_Delete);
                    return;
                }
                QTest::keyClick(w, k, sent);
            }};
}

Event typed(const QString& characters) {
    return {QStringLiteral("type %1").arg(
                characters.size() == 1 && characters[0].unicode() < 0x7F
                    ? characters
                    : QStringLiteral("U+%1").arg(characters.toUcs4().value(0), 0, 16)),
            [=](QLineEdit* w) {
                QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, characters, Qt::NoModifier);
            }};
}

QPoint at(QLineEdit* w, int x) {
    return {x, w->height() / 2};
}

void moveWithButton(QLineEdit* w, int x) {
    QMouseEvent move(QEvent::MouseMove, at(w, x), w->mapToGlobal(at(w, x)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

/// A double click as the user makes it: press, release, the second press, release.
void doubleClick(QWidget* w, QPoint p) {
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, p);
}

/// Where and when the last double click was made.
struct DoubleClicks {
    QElapsedTimer since;
    int x = -1000;

    /// A place away from the last double click while that one is fresh. Deliberate: a press
    /// there then is the toolkit's triple click, which selects the whole text; the long field
    /// takes it as a click.
    int awayFrom(int at) const {
        const QStyleHints* hints = QGuiApplication::styleHints();
        if (since.isValid() && since.elapsed() < hints->mouseDoubleClickInterval() + 100 &&
            std::abs(at - x) < 2 * hints->startDragDistance())
            return (at + fieldWidth / 2) % fieldWidth;
        return at;
    }
};

using Fits = std::function<bool(const QString&)>;

/// The events that may come next, one of each kind: the field's text is text.
std::vector<Event> nextEvents(std::mt19937_64& random, const QString& text, const Fits& fits,
                              DoubleClicks& doubleClicks) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    std::vector<Event> events;
    // Typing, only while the text still fits.
    const QString character = alphabet[below(random, static_cast<int>(alphabet.size()))];
    if (fits(text + character + character))
        events.push_back(typed(character));
    const Qt::KeyboardModifiers mods[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier,
                                          Qt::ControlModifier | Qt::ShiftModifier};
    const char* modNames[] = {"", "Shift+", "Ctrl+", "Ctrl+Shift+"};
    const int m = below(random, 4);
    const struct {
        Qt::Key k;
        const char* name;
    } moves[] = {{Qt::Key_Left, "Left"},
                 {Qt::Key_Right, "Right"},
                 {Qt::Key_Home, "Home"},
                 {Qt::Key_End, "End"}};
    const auto& move = moves[below(random, 4)];
    events.push_back(key(move.k, mods[m], QString(modNames[m]) + move.name));
    events.push_back(key(Qt::Key_Backspace, Qt::NoModifier, "Backspace"));
    events.push_back(key(Qt::Key_Delete, Qt::NoModifier, "Delete"));
    events.push_back(key(Qt::Key_Backspace, Qt::ControlModifier, "Ctrl+Backspace"));
    events.push_back(key(Qt::Key_Delete, Qt::ControlModifier, "Ctrl+Delete"));
    events.push_back(key(Qt::Key_A, Qt::ControlModifier, "Ctrl+A"));
    Event copy = key(Qt::Key_C, Qt::ControlModifier, "Ctrl+C");
    copy.copies = true;
    events.push_back(copy);
    Event cut = key(Qt::Key_X, Qt::ControlModifier, "Ctrl+X");
    cut.copies = true;
    events.push_back(cut);
    {
        const QString pasted =
            oneIn(random, 2) ? clipboard->text() : randomText(random, below(random, 5));
        if (fits(text + pasted)) {
            events.push_back(
                {QStringLiteral("paste \"%1\"").arg(pasted), [pasted, clipboard](QLineEdit* w) {
                     clipboard->setText(pasted);
                     QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
                 }});
        }
    }
    Event undo = key(Qt::Key_Z, Qt::ControlModifier, "Ctrl+Z");
    undo.undo = true;
    events.push_back(undo);
    Event redo = key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+Z");
    redo.redo = true;
    events.push_back(redo);
    // The mouse, at pixels anywhere in the field.
    const int x = doubleClicks.awayFrom(below(random, fieldWidth));
    const int x2 = below(random, fieldWidth);
    events.push_back({QStringLiteral("click at %1").arg(x), [x](QLineEdit* w) {
                          QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at(w, x));
                      }});
    events.push_back({QStringLiteral("Shift+click at %1").arg(x), [x](QLineEdit* w) {
                          QTest::mouseClick(w, Qt::LeftButton, Qt::ShiftModifier, at(w, x));
                      }});
    events.push_back({QStringLiteral("drag from %1 to %2").arg(x).arg(x2), [x, x2](QLineEdit* w) {
                          QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at(w, x));
                          moveWithButton(w, x2);
                          QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at(w, x2));
                      }});
    events.push_back(
        {QStringLiteral("double-click at %1").arg(x), [x, &doubleClicks](QLineEdit* w) {
             doubleClick(w, at(w, x));
             doubleClicks.since.start();
             doubleClicks.x = x;
         }});

    return events;
}

// The cases that the seeded runs come upon now and then, each run every time.
TEST_F(LongFieldOracle, AgreesWithTheToolkitsFieldOnKnownCases) {
    const QString pair = QString::fromUtf16(u"\U00010400");
    const struct {
        QString text;
        int cursor;
        std::vector<Event> events;
    } cases[] = {
        {"word  word", 0, {key(Qt::Key_Right, Qt::ControlModifier, "Ctrl+Right")}},
        {"a§b €c.d",
         0,
         {key(Qt::Key_Right, Qt::ControlModifier, "Ctrl+Right"),
          key(Qt::Key_Right, Qt::ControlModifier, "Ctrl+Right")}},
        {"ab  cd",
         6,
         {key(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+Left")}},
        {"a" + pair + "b",
         1,
         {key(Qt::Key_Right, Qt::NoModifier, "Right"),
          key(Qt::Key_Left, Qt::ShiftModifier, "Shift+Left"),
          key(Qt::Key_Delete, Qt::NoModifier, "Delete")}},
        {"a" + pair + "b", 3, {key(Qt::Key_Backspace, Qt::NoModifier, "Backspace")}},
        {"a" + pair + "b", 1, {key(Qt::Key_Delete, Qt::NoModifier, "Delete")}},
        {"abc def",
         1,
         {key(Qt::Key_End, Qt::ShiftModifier, "Shift+End"),
          key(Qt::Key_Right, Qt::NoModifier, "Right")}},
        {"abc def",
         5,
         {key(Qt::Key_Home, Qt::ShiftModifier, "Shift+Home"),
          key(Qt::Key_Left, Qt::NoModifier, "Left")}},
        {"one two", 3, {key(Qt::Key_Delete, Qt::ControlModifier, "Ctrl+Delete")}},
        {"one two three",
         8,
         {key(Qt::Key_Left, Qt::ShiftModifier, "Shift+Left"),
          key(Qt::Key_Backspace, Qt::ControlModifier, "Ctrl+Backspace")}},
        {"ab  cd",
         2,
         {{"double-click past the end", [](QLineEdit* w) { doubleClick(w, at(w, 250)); }}}},
    };
    for (const auto& c : cases) {
        field->setText(c.text);
        plain->setText(c.text);
        field->setCursorPosition(c.cursor);
        plain->setCursorPosition(c.cursor);
        for (const Event& event : c.events) {
            SCOPED_TRACE(testing::Message()
                         << describe(State{c.text, c.cursor, -1, {}}).toStdString() << ", "
                         << event.what.toStdString());
            event.send(field);
            event.send(plain);
            EXPECT_EQ(describe(stateOf(*field)), describe(stateOf(*plain)));
        }
    }
}

TEST_F(LongFieldOracle, AgreesWithTheToolkitsFieldOnSeededKeysAndClicks) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    DoubleClicks doubleClicks;
    const Fits fits = [this](const QString& text) { return this->fits(text); };

    seeded::runSessions([&](std::mt19937_64& random, seeded::Log& log) {
        const QString start = randomText(random, below(random, 12));
        // A text set by the program starts the undo history afresh; the same text again
        // changes nothing, and keeps it.
        field->setText(QStringLiteral("\x01"));
        field->setText(start);
        plain->setText(start);
        const int cursor = below(random, static_cast<int>(start.size()) + 1);
        field->setCursorPosition(cursor);
        plain->setCursorPosition(cursor);
        log.add(QStringLiteral("start ") + describe(stateOf(*plain)));

        // Deliberate: the long field keeps an undo history of its own, one step per edit (a
        // key, a paste, a cut), and takes the cursor back to where it was, without the
        // selection; the toolkit's field takes back a run of typing at once and selects what it
        // puts back. So undo and redo are held against a model of that history: each edit taken
        // back and made again whole, a new edit dropping what was taken back.
        struct Done {
            State before, after;
        };
        std::vector<Done> history;
        std::size_t inEffect = 0;

        for (int step = 0; step < 60; ++step) {
            const std::vector<Event> events = nextEvents(random, plain->text(), fits, doubleClicks);
            const Event& event = events[below(random, static_cast<int>(events.size()))];
            log.add(event.what);
            const State before = stateOf(*field);
            if (event.undo || event.redo) {
                event.send(field);
                State expected = before;
                if (event.undo && inEffect > 0) {
                    expected = history[--inEffect].before;
                    expected.selectionStart = -1, expected.selected.clear();
                } else if (event.redo && inEffect < history.size()) {
                    expected = history[inEffect++].after;
                    expected.selectionStart = -1, expected.selected.clear();
                }
                const State got = stateOf(*field);
                log.amend(QStringLiteral(" -> ") + describe(got));
                if (got != expected) {
                    ADD_FAILURE() << "undo history: " << describe(got).toStdString()
                                  << "\nexpected " << describe(expected).toStdString();
                    return false;
                }
                // The toolkit's field follows where the long field's undo history went.
                plain->setText(got.text);
                select(plain, got);
                continue;
            }
            const auto [fieldCopy, plainCopy] =
                seeded::sendToBoth(event.send, static_cast<QLineEdit*>(field), plain, event.copies);
            const State got = stateOf(*field);
            const State expected = stateOf(*plain);
            if (got != expected || fieldCopy != plainCopy) {
                ADD_FAILURE() << "long field:    " << describe(got).toStdString() << " clipboard \""
                              << fieldCopy.toStdString()
                              << "\"\ntoolkit field: " << describe(expected).toStdString()
                              << " clipboard \"" << plainCopy.toStdString() << "\"";
                return false;
            }
            // What the user sees: the same pixels, the caret included. The focus moves as the
            // window's activation moves it, which keeps the selection.
            field->setFocus(Qt::ActiveWindowFocusReason);
            const QImage fieldImage = field->grab().toImage();
            plain->setFocus(Qt::ActiveWindowFocusReason);
            const QImage plainImage = plain->grab().toImage();
            if (fieldImage != plainImage) {
                ADD_FAILURE() << "the fields look different at " << describe(got).toStdString();
                return false;
            }
            log.amend(QStringLiteral(" -> ") + describe(got));
            if (event.copies && !plainCopy.isEmpty())
                clipboard->setText(plainCopy); // what the user copied
            if (got.text != before.text) {
                history.resize(inEffect);
                history.push_back({before, got});
                inEffect = history.size();
            }
        }
        return true;
    });
}

} // namespace
