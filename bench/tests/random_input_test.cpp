// Seeded random input on the real window: typed characters, Enter, Tab, Backspace, long pastes
// and clicks on every control but "HALT!", with every message box closed as a user would. After
// each event: nothing escaped the application, every message is one that the window or the
// library shows, the report only grew at its end, the action counter only rose (its wrap from
// 65535 to 0 aside), and the event was handled within two seconds of work.
//
// OMNIUMS_RANDOM_INPUT_SECONDS: how long it runs (otherwise --seconds=N, otherwise 5).
// OMNIUMS_RANDOM_INPUT_SEED: the seed (otherwise a fixed one).
// OMNIUMS_RANDOM_INPUT_EVENTS: stop after this many events, to replay a failure up to its event.
#include "window.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// What the window takes within the two seconds, also under the sanitizers. The fields and the
// report lay out only what is in view, so a text's length costs what copying and searching it
// cost: a paste of 3 million characters about 0.3 s there. A constructor's numbers are the
// limit: [0..999999] writes member list and set constructor of 6.9 million characters each,
// about 0.8 s there, and every further digit is ten times that.
constexpr qsizetype longestPaste = 1'000'000;     // most long pastes stay below this
constexpr qsizetype longestRarePaste = 3'000'000; // one paste in a hundred may reach this
constexpr qsizetype longestFieldText = 3'000'000; // beyond it a paste replaces the field's text
constexpr int longestConstructorNumber = 6;       // digits in a row in the constructor field

// The work of one event, counted as the processor time of the window's thread, so that other
// programs on a busy machine do not count; waiting has a limit of its own.
constexpr auto eventLimit = std::chrono::seconds(2);
constexpr auto waitLimit = std::chrono::seconds(10); // in time on the clock
constexpr auto hangLimit = std::chrono::seconds(60); // an event still running then never ends
constexpr std::uint64_t defaultSeed = 20261217;
constexpr int defaultSeconds = 5;

int configuredSeconds = defaultSeconds; // from --seconds=N

// ---- The event log, printed on any failure, also from a crash -----------------------------------

constexpr int logSize = 24;
char eventLog[logSize][256];
std::atomic<long> eventIndex{-1};
std::uint64_t runSeed = 0;

void writeOut(const char* text) {
    const std::size_t length = std::strlen(text);
    std::size_t written = 0;
    while (written < length) {
        const ssize_t n = ::write(STDERR_FILENO, text + written, length - written);
        if (n <= 0)
            return;
        written += static_cast<std::size_t>(n);
    }
}

/// The seed, the event and the events before it: async-signal-safe, for crashes too.
void printReplay() {
    char line[256];
    const long index = eventIndex.load();
    std::snprintf(line, sizeof line,
                  "\nrandom input failed at event %ld of seed %llu; replay with "
                  "OMNIUMS_RANDOM_INPUT_SEED=%llu OMNIUMS_RANDOM_INPUT_EVENTS=%ld\nlast events:\n",
                  index, static_cast<unsigned long long>(runSeed),
                  static_cast<unsigned long long>(runSeed), index + 1);
    writeOut(line);
    for (long i = std::max(0L, index - logSize + 1); i <= index; ++i) {
        writeOut("  ");
        writeOut(eventLog[i % logSize]);
        writeOut("\n");
    }
}

#if !defined(__SANITIZE_ADDRESS__)
void onFatalSignal(int signal) {
    printReplay();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
#endif

void printReplayOnCrash() {
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(printReplay);
#else
    for (const int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
        std::signal(signal, onFatalSignal);
#endif
}

/// Processor time of the calling thread.
std::chrono::nanoseconds threadTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

/// Ends a run that cannot go on (a hang, "HALT!" pressed), with the replay data.
[[noreturn]] void abandon(const char* why) {
    writeOut("\n");
    writeOut(why);
    printReplay();
    std::_Exit(1);
}

// ---- Random choices
// ------------------------------------------------------------------------------

class Random {
public:
    explicit Random(std::uint64_t seed) : state(seed) {}

    /// 0 to n - 1; splitmix64, the same on every platform.
    std::uint64_t below(std::uint64_t n) { return next() % n; }
    bool chance(int percent) { return below(100) < static_cast<std::uint64_t>(percent); }

    template <class T, std::size_t N>
    const T& pick(const T (&items)[N]) {
        return items[below(N)];
    }

private:
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint64_t state;
};

// Letters beyond ASCII, one of them outside the basic plane (two units).
const QString otherLetters[] = {QStringLiteral("\u00E9"), QStringLiteral("\u00DF"),
                                QStringLiteral("\u03A9"), QStringLiteral("\u0436"),
                                QStringLiteral("\u00A0"), QString::fromUcs4(U"\U0001F600")};

/// A number of at most `digits` digits, mostly short.
QString randomNumber(Random& random, int digits) {
    const int length = 1 + static_cast<int>(random.below(static_cast<std::uint64_t>(
                               random.chance(80) ? std::min(digits, 3) : digits)));
    QString number;
    for (int i = 0; i < length; ++i)
        number += QChar(u'0' + static_cast<char16_t>(random.below(10)));
    return number;
}

/// A text of about `length` characters in one of a few styles: a set constructor, a byte form,
/// or any of the characters that a user types.
QString pasteText(Random& random, qsizetype length, bool forConstructorField) {
    QString text;
    text.reserve(length + 32);
    const int digits = forConstructorField ? longestConstructorNumber : 12;
    switch (random.below(4)) {
    case 0: // constructor, with a fault now and then
        if (random.chance(50))
            text += u'[';
        while (text.size() < length) {
            text += randomNumber(random, digits);
            if (random.chance(20))
                text += QStringLiteral("..") + randomNumber(random, digits);
            static const QString faults[] = {QStringLiteral(",,"), QStringLiteral("..."),
                                             QStringLiteral("."), QStringLiteral("x")};
            text += random.chance(97) ? QStringLiteral(",") : random.pick(faults);
        }
        break;
    case 1: // byte form, a value above 255 now and then
        text += u'(';
        while (text.size() < length) {
            text += QString::number(random.chance(98) ? random.below(256) : random.below(100000));
            text += QStringLiteral(", ");
        }
        break;
    case 2: { // any characters, line breaks, controls and halves of pairs among them
        static const char16_t typed[] = u"0123456789[],.,..()- +$xabcABC";
        static const char16_t odd[] = {0x0000, u'\t', u'\n', u'\r', 0xD800, 0xDFFF, 0xFEFF, 0xFFFE};
        while (text.size() < length) {
            const std::uint64_t which = random.below(100);
            if (which < 2)
                text += random.pick(otherLetters);
            else if (which < 3)
                text += QChar(random.pick(odd));
            else
                text += QChar(typed[random.below(std::size(typed) - 1)]);
        }
        break;
    }
    default: // digits and blanks: long runs wherever a field allows them
        while (text.size() < length) {
            text += forConstructorField ? randomNumber(random, digits)
                                        : randomNumber(random, 1 + int(random.below(40)));
            text += random.chance(50) ? u' ' : u',';
        }
        break;
    }
    text.truncate(length);
    return text;
}

/// The constructor field's text as the parser reads it: only digits, commas and dots count, so
/// digits that anything else keeps apart run together.
bool keptByParser(QChar c) {
    return (c >= u'0' && c <= u'9') || c == u',' || c == u'.';
}

/// The most digits in a row of a constructor text, as the parser reads it.
qsizetype longestNumberIn(QStringView text) {
    qsizetype longest = 0, run = 0;
    for (const QChar c : text) {
        if (!keptByParser(c))
            continue;
        run = c.isDigit() ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

/// Turns the digits of text that would make a number of more than longestConstructorNumber
/// digits into commas.
void keepNumbersShort(QString& text) {
    qsizetype run = 0;
    for (QChar& c : text) {
        if (!keptByParser(c))
            continue;
        run = c.isDigit() ? run + 1 : 0;
        if (run > longestConstructorNumber) {
            c = u',';
            run = 0;
        }
    }
}

/// The text that a field will hold after an edit: the selection, or else `before` characters
/// before the cursor and `after` after it, replaced by `inserted`.
QString textAfterEdit(const QLineEdit* field, const QString& inserted, int before = 0,
                      int after = 0) {
    QString text = field->text();
    if (field->hasSelectedText()) {
        text.replace(field->selectionStart(), field->selectedText().size(), inserted);
        return text;
    }
    const qsizetype cursor = field->cursorPosition();
    const qsizetype from = std::max<qsizetype>(0, cursor - before);
    const qsizetype to = std::min(text.size(), cursor + after);
    text.replace(from, to - from, inserted);
    return text;
}

// ---- What the user may see
// ------------------------------------------------------------------------

/// Every message that the window or the library shows for a user's input, the top-level display
/// of the library's three errors and of out-of-memory included. Anything else is a fault.
bool isKnownMessage(const QString& text) {
    static const QString exact[] = {
        QStringLiteral("Range check error"),
        QStringLiteral("Integer overflow"),
        QStringLiteral("Out of memory"),
        QStringLiteral(
            "The text does not represent a number!;\r\nAs a substitut 0 will be returned"),
        QStringLiteral("The number must be >0!\r\n0 will be returned instead"),
    };
    static const QString prefixes[] = {
        QStringLiteral("Procedure \"OmniumConstructor\" error: Here \""),
        QStringLiteral("OmniumConstructor error: Only digit or comma  is allowed here or too much "
                       "dots, i.e. \""),
        QStringLiteral("OmniumConstructor error: Only digit is allowed here, i.e. \""),
        QStringLiteral("The number should be > 0 and < "),
        QStringLiteral("No number can be greater than 255 here, whereas you have written \""),
        QStringLiteral("range should >0, but "),
    };
    if (std::find(std::begin(exact), std::end(exact), text) != std::end(exact))
        return true;
    for (const QString& prefix : prefixes)
        if (text.startsWith(prefix))
            return true;
    if (text.startsWith(u'\'') && text.endsWith(QStringLiteral("' is not a valid integer value")))
        return true;
    if (text.endsWith(QStringLiteral(" is not a number!")))
        return true;
    // A key typed while "Clear set" has the focus: the character, two blanks, its code's low byte.
    if (text.size() >= 4 && text.size() <= 6 && text.mid(1, 2) == QStringLiteral("  ")) {
        bool number = false;
        const int code = text.mid(3).toInt(&number);
        return number && code == text.at(0).unicode() % 256;
    }
    return false;
}

// ---- The run ---------------------------------------------------------------------------------

class RandomInput : public BenchTest {
protected:
    void SetUp() override {
        BenchTest::SetUp();
        const char* seedText = std::getenv("OMNIUMS_RANDOM_INPUT_SEED");
        runSeed = seedText ? std::strtoull(seedText, nullptr, 10) : defaultSeed;
        closing = Random(~runSeed);
        // Real boxes, closed by the watchdog below, and every text recorded.
        Omniums::setMessageHandler([this](const std::u16string& text) {
            messages.push_back(QString::fromStdU16String(text));
            showMessageBox(text);
        });
        // Each box is closed one of the ways a user closes it, drawn from a sequence of its own
        // so that the events' sequence does not depend on how many boxes there were.
        boxCloser = std::make_unique<MessageBoxCloser>([this](QMessageBox& box) {
            switch (closing.below(4)) {
            case 0:
                QTest::keyClick(&box, Qt::Key_Return);
                return false;
            case 1:
                QTest::keyClick(&box, Qt::Key_Escape);
                return false;
            case 2:
                QTest::keyClick(box.button(QMessageBox::Ok), Qt::Key_Space);
                return false;
            default:
                return true; // its OK button clicked
            }
        });
        // "HALT!" would end the run with exit code 0 as if it had passed.
        QObject::connect(Form1->Button5, &QPushButton::pressed,
                         [] { abandon("\"HALT!\" was pressed"); });
        // Where each edit of the report happened.
        QObject::connect(
            Form1->Memo1->document(), &QTextDocument::contentsChange,
            [this](int position, int, int) { lowestChange = std::min(lowestChange, position); });
        report = wholeReport();
    }

    void TearDown() override {
        boxCloser.reset();
        BenchTest::TearDown();
    }

    /// The report's text, block separators as U+2029.
    static QString reportText(int from, int to) {
        QTextCursor cursor(Form1->Memo1->document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        return cursor.selectedText();
    }
    static int reportLength() { return Form1->Memo1->document()->characterCount() - 1; }
    static QString wholeReport() { return reportText(0, reportLength()); }

    /// One random event, sent to the window; its description goes to the event log.
    void sendEvent(Random& random, char* description, std::size_t size);

    /// Fails with the replay data.
    static void fail(const std::string& why) {
        ADD_FAILURE() << why;
        printReplay();
    }

    std::unique_ptr<MessageBoxCloser> boxCloser;
    Random closing{0};
    QString report; // what the report held after the last event
    int lowestChange = INT_MAX;
};

void RandomInput::sendEvent(Random& random, char* description, std::size_t size) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !Form1->isAncestorOf(focus))
        focus = Form1;
    auto* field = qobject_cast<QLineEdit*>(focus);
    const QByteArray focusName = focus->objectName().toUtf8();
    const bool inReport = focus == Form1->Memo1; // typing there would edit the report itself
    const bool onHalt = focus == Form1->Button5; // Space or Enter would press it

    const auto key = [&](Qt::Key code, const QString& text, Qt::KeyboardModifiers modifiers,
                         const char* keyName) {
        std::snprintf(description, size, "key %s to %s", keyName, focusName.constData());
        QTest::sendKeyEvent(QTest::Click, focus, code, text, modifiers);
    };

    const std::uint64_t kind = random.below(100);
    if (kind < 36 && !inReport) { // a typed character
        static const char typed[] = "0123456789[].,..,,()- +$xXaAzZ";
        const int which = static_cast<int>(random.below(std::size(typed) - 1 + 3));
        QString text;
        Qt::Key code = Qt::Key_unknown;
        if (which < static_cast<int>(std::size(typed)) - 1) {
            const char c = typed[which];
            text = QString(QChar(c));
            code = QTest::asciiToKey(c);
        } else {
            text = random.pick(otherLetters);
        }
        if (onHalt && text == QStringLiteral(" "))
            text = QStringLiteral("x"), code = Qt::Key_X;
        // A run of digits in the constructor field beyond what the window handles in time.
        if (field == Form1->Edit2 &&
            longestNumberIn(textAfterEdit(field, text)) > longestConstructorNumber)
            text = QStringLiteral(","), code = Qt::Key_Comma;
        const QByteArray shown = text.toUtf8();
        std::snprintf(description, size, "type \"%s\" into %s", shown.constData(),
                      focusName.constData());
        QTest::sendKeyEvent(QTest::Click, focus, code, text, Qt::NoModifier);
    } else if (kind < 44 && !inReport) {
        if (onHalt)
            key(Qt::Key_Tab, QStringLiteral("\t"), Qt::NoModifier, "Tab");
        else if (random.chance(80))
            key(Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier, "Return");
        else
            key(Qt::Key_Enter, QStringLiteral("\r"), Qt::KeypadModifier, "keypad Enter");
    } else if (kind < 52) {
        if (random.chance(75))
            key(Qt::Key_Tab, QStringLiteral("\t"), Qt::NoModifier, "Tab");
        else
            key(Qt::Key_Backtab, QString(), Qt::ShiftModifier, "Shift+Tab");
    } else if (kind < 58 && !inReport) {
        const bool back = random.chance(70);
        if (field == Form1->Edit2 &&
            longestNumberIn(textAfterEdit(field, QString(), back ? 1 : 0, back ? 0 : 1)) >
                longestConstructorNumber) {
            // Deleting the character between two runs of digits would join them.
            key(Qt::Key_Comma, QStringLiteral(","), Qt::NoModifier, "','");
        } else if (back) {
            key(Qt::Key_Backspace, QStringLiteral("\b"), Qt::NoModifier, "Backspace");
        } else {
            key(Qt::Key_Delete, QStringLiteral("\x7f"), Qt::NoModifier, "Delete");
        }
    } else if (kind < 62) { // moving around, in a field or in the report
        switch (random.below(inReport ? 4 : 5)) {
        case 0:
            key(Qt::Key_Home, QString(), inReport ? Qt::ControlModifier : Qt::NoModifier, "Home");
            break;
        case 1:
            key(Qt::Key_End, QString(), inReport ? Qt::ControlModifier : Qt::NoModifier, "End");
            break;
        case 2:
            key(Qt::Key_Left, QString(), Qt::NoModifier, "Left");
            break;
        case 3:
            key(inReport ? Qt::Key_PageUp : Qt::Key_Right, QString(), Qt::NoModifier,
                inReport ? "PageUp" : "Right");
            break;
        default:
            key(Qt::Key_A, QStringLiteral("\x01"), Qt::ControlModifier, "Ctrl+A");
            break;
        }
    } else if (kind < 72 && field) { // a paste
        const std::uint64_t scale = random.below(100);
        const qsizetype longest = std::min(longestFieldText, scale < 1    ? longestRarePaste
                                                             : scale < 25 ? longestPaste
                                                                          : 40);
        const qsizetype length =
            1 + static_cast<qsizetype>(random.below(static_cast<std::uint64_t>(longest)));
        const bool constructorField = field == Form1->Edit2;
        QString text = pasteText(random, length, constructorField);
        if (constructorField)
            keepNumbersShort(text);
        bool replace = random.chance(30);
        if (field->text().size() + text.size() > longestFieldText)
            replace = true;
        if (replace)
            field->selectAll();
        if (constructorField &&
            longestNumberIn(textAfterEdit(field, text)) > longestConstructorNumber)
            text = u',' + text + u','; // the pasted runs stay apart from those around them
        QGuiApplication::clipboard()->setText(text);
        std::snprintf(description, size, "paste %lld characters (%s) into %s%s",
                      static_cast<long long>(text.size()),
                      text.left(24).toUtf8().replace('\n', ' ').constData(), focusName.constData(),
                      replace ? ", replacing its text" : "");
        QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_V, QStringLiteral("\x16"),
                            Qt::ControlModifier);
    } else { // a click on any control but "HALT!", or on the window itself
        QWidget* const controls[] = {
            Form1,          Form1->Label1,  Form1->Label2,   Form1->Label3,   Form1->Label4,
            Form1->Label12, Form1->Edit1,   Form1->Memo1,    Form1->Button2,  Form1->Button3,
            Form1->Button4, Form1->Button1, Form1->Button7,  Form1->Edit6,    Form1->GroupBox1,
            Form1->Label5,  Form1->Label6,  Form1->Label7,   Form1->Label8,   Form1->Label9,
            Form1->Label10, Form1->Label11, Form1->Label109, Form1->Label110, Form1->Label13,
            Form1->Label14, Form1->Edit2,   Form1->Button6,  Form1->Edit3,    Form1->Edit4,
            Form1->Edit5};
        QWidget* control = random.pick(controls);
        const QRect area = control->rect();
        QPoint at(static_cast<int>(random.below(static_cast<std::uint64_t>(area.width()))),
                  static_cast<int>(random.below(static_cast<std::uint64_t>(area.height()))));
        // The deepest widget under the pointer takes the click, as on the screen.
        QWidget* target = control;
        if (QWidget* child = control->childAt(at)) {
            at = child->mapFrom(control, at);
            target = child;
        }
        if (target == Form1->Button5 || Form1->Button5->isAncestorOf(target)) {
            std::snprintf(description, size, "no click (HALT! under the pointer)");
            return;
        }
        std::snprintf(description, size, "click %s (%s) at %d,%d",
                      control->objectName().toUtf8().constData(), target->metaObject()->className(),
                      at.x(), at.y());
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
    }
}

TEST_F(RandomInput, TheWindowStaysSoundUnderSeededRandomInput) {
    const char* secondsText = std::getenv("OMNIUMS_RANDOM_INPUT_SECONDS");
    const int seconds = secondsText ? std::atoi(secondsText) : configuredSeconds;
    const char* eventsText = std::getenv("OMNIUMS_RANDOM_INPUT_EVENTS");
    const long events = eventsText ? std::atol(eventsText) : -1;
    std::printf("random input: seed %llu, %d s%s\n", static_cast<unsigned long long>(runSeed),
                seconds, events >= 0 ? ", up to a given event" : "");
    std::fflush(stdout);
    printReplayOnCrash();

    Random random(runSeed);
    // One run in four starts near the counter's wrap, as after a long session.
    if (runSeed % 4 == 3)
        actionCounter = 65500;

    // Ends the process when an event never returns.
    using Clock = std::chrono::steady_clock;
    std::atomic<Clock::rep> eventStart{Clock::now().time_since_epoch().count()};
    std::atomic<bool> running{true};
    std::thread hangWatch([&] {
        while (running) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const Clock::time_point start{Clock::duration{eventStart.load()}};
            if (running && Clock::now() - start > hangLimit)
                abandon("an event has not returned for 60 s");
        }
    });

    const auto end = Clock::now() + std::chrono::seconds(seconds);
    std::chrono::nanoseconds longestEvent{};
    char longestDescription[256] = "";
    long handled = 0;
    for (long index = 0; events >= 0 ? index < events : Clock::now() < end; ++index) {
        eventIndex = index;
        // The log holds the event before it is sent, so that a crash inside it names it.
        char* description = eventLog[index % logSize];
        const int prefix = std::snprintf(description, sizeof eventLog[0], "#%ld ", index);
        const std::uint16_t counterBefore = actionCounter;
        const int lengthBefore = reportLength();
        lowestChange = INT_MAX;
        messages.clear();

        const Clock::time_point start = Clock::now();
        const std::chrono::nanoseconds workBefore = threadTime();
        eventStart = start.time_since_epoch().count();
        std::string escaped;
        try {
            sendEvent(random, description + prefix, sizeof eventLog[0] - 40);
            // Whatever the event left for the loop: the report's layout, repaints, the boxes'
            // deletion.
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } catch (const std::exception& error) {
            escaped = error.what();
        } catch (...) {
            escaped = "an error that is no std::exception";
        }
        const std::chrono::nanoseconds took = threadTime() - workBefore;
        const Clock::duration waited = Clock::now() - start;
        const std::size_t used = std::strlen(description);
        std::snprintf(description + used, sizeof eventLog[0] - used, " (%lld ms, %lld ms in all)",
                      static_cast<long long>(
                          std::chrono::duration_cast<std::chrono::milliseconds>(took).count()),
                      static_cast<long long>(
                          std::chrono::duration_cast<std::chrono::milliseconds>(waited).count()));
        if (took > eventLimit / 2)
            std::printf("slow event: %s\n", description);
        if (took > longestEvent) {
            longestEvent = took;
            std::snprintf(longestDescription, sizeof longestDescription, "%s", description);
        }

        if (!escaped.empty()) {
            fail("an error escaped the application: " + escaped);
            break;
        }
        if (took > eventLimit) {
            fail("the event took more than 2 s of work");
            break;
        }
        if (waited > waitLimit) {
            fail("the event took more than 10 s");
            break;
        }
        bool known = true;
        for (const QString& message : messages) {
            if (!isKnownMessage(message)) {
                known = false;
                fail(("unexpected message: " + message.left(200).toStdString()).c_str());
                break;
            }
        }
        if (!known)
            break;
        const std::uint16_t counter = actionCounter;
        const bool wrapped = std::find(messages.begin(), messages.end(),
                                       QStringLiteral("Integer overflow")) != messages.end() &&
                             counterBefore > 65535 - 8 && counter < 8;
        if (counter < counterBefore && !wrapped) {
            fail(("the action counter fell from " + std::to_string(counterBefore) + " to " +
                  std::to_string(counter))
                     .c_str());
            break;
        }
        // The report: what was there stays, and the new text follows it.
        const int length = reportLength();
        if (length < lengthBefore ||
            (lowestChange < lengthBefore &&
             reportText(lowestChange, lengthBefore) != QStringView(report).sliced(lowestChange))) {
            fail("the report changed before its end");
            break;
        }
        if (length > lengthBefore)
            report += reportText(lengthBefore, length);
        ++handled;

        // The offscreen platform has no window manager to give the focus back after a box.
        if (!Form1->isActiveWindow()) {
            Form1->activateWindow();
            if (!QTest::qWaitForWindowActive(Form1)) {
                fail("the window could not be activated again");
                break;
            }
        }
    }
    running = false;
    hangWatch.join();

    // Once more over the whole report, should an edit have passed unannounced.
    if (!HasFailure() && wholeReport() != report)
        fail("the report differs from what it was built of");
    std::printf("random input: seed %llu, %ld events handled, report of %lld characters, "
                "action counter %u; longest event: %s\n",
                static_cast<unsigned long long>(runSeed), handled,
                static_cast<long long>(report.size()), static_cast<unsigned>(actionCounter),
                longestDescription);
    EXPECT_GT(handled, 0);
}

/// Drops the platform's notes that every message box and every click on a label bring, so that
/// the run's own lines stay readable.
void quietMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.contains(QLatin1String("does not support propagateSizeHints")) ||
        text.contains(QLatin1String("not accepted by receiving widget")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    qInstallMessageHandler(quietMessages);
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            configuredSeconds = std::atoi(argv[i] + 10);
    return RUN_ALL_TESTS();
}
