// The real OmniumTest window at its limits: each of its heaviest actions is started as the user
// starts it (a click or a key sent to the control), and timed until its report is appended and
// the whole window has been painted again. Not a test: run it with benchmarks/run_window.sh.
//
// One run builds a fresh window and goes through every action in turn, in one report area, then
// times a scroll of the report area from its top to its bottom. Several runs give the medians.
// Messages are recorded instead of shown, so no modal box waits.
#include "Application.h"
#include "ByteForm.h"
#include "OmniumTestUnit1.h"
#include "ReportAppend.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// One row of the result table. Its index in steps is also its index in wanted and Run::times, the
// number --only takes and the number in a picture's file name.
struct Step {
    const char* name;
    const char* what;
};

// The rows, in the order in which one run performs them.
const Step steps[] = {
    {"+, -, *", "click on Button1 at working range 8183 (sets of 65,472 members)"},
    {"compare 2 sets", "click on Button7 at working range 65535 (ends with the range error)"},
    {"Add the number", "click on Button2, Edit1 \"65535\", current set of 65,535 members"},
    {"[0..65535]", "Enter in Edit2 holding \"[0..65535]\""},
    {"[0..1048575]", "Enter in Edit2 holding \"[0..1048575]\""},
    {"byte form 8,192 values", "Enter in Edit5 holding \"(85, 85, ... 85)\", 8,192 values"},
    {"scroll top to bottom", "vertical scroll bar of Memo1 from 0 to its maximum"},
    {"scroll to the longest line",
     "vertical scroll bar of Memo1 from its maximum to the first line of the member list of "
     "[0..1048575] (8.3 million characters), never shown before"},
    {"0,200000000",
     "Enter in Edit2 holding \"0,200000000\" (a byte form of 75,000,003 characters)"},
    {"library's work for 0,200000000",
     "the same calls without the window: the parser twice, member list, set constructor, "
     "cardinality, byte form"},
    {"repaint, 100 million characters",
     "the whole window painted, Edit3 and the last line of Memo1 holding 100,000,000 characters"},
    {"scroll step in that line", "vertical scroll bar of Memo1 one line down inside that line"},
    {"key press in that field", "Right arrow in Edit3, cursor in the middle of its text"},
    {"character typed in that field", "a digit typed in the middle of Edit3's text"},
    {"key press in that line", "Down arrow in Memo1, cursor in the middle of that line"},
};

/// Lets every posted event run, then paints the whole window at once; what the user would see.
void settleAndPaint(QWidget& window) {
    // Events first, then the paint, so that changes made by posted events are in the picture.
    // repaint() paints before it returns, whereas update() would only queue a paint that the clock
    // might miss.
    QCoreApplication::processEvents();
    window.repaint();
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The clock covers the action, the events it posted and the repaint. An empty action therefore
// times the repaint of an otherwise settled window.
template <class Action>
double timed(QWidget& window, Action action) {
    const auto start = Clock::now();
    action();
    settleAndPaint(window);
    return millisecondsSince(start);
}

/// Applies a working range as the user does: the number in Edit6 and Enter.
void setRange(TForm1& form, int top) {
    // Setting the text alone applies nothing; the Return key does. keyClick delivers the key
    // before it returns, so rangeTop can be checked at once, and a refused range ends the program
    // rather than timing sets of the wrong size.
    form.Edit6->setText(QString::number(top));
    QTest::keyClick(form.Edit6, Qt::Key_Return);
    if (rangeTop != top) {
        std::fprintf(stderr, "working range %d was not applied\n", top);
        std::exit(1);
    }
}

// What one pass through the steps yields. A skipped step still has an entry in times, 0, so that
// times[i] belongs to steps[i] in each run.
struct Run {
    std::vector<double> times; // one per step
    qsizetype characters = 0;  // of Memo1 at the end
    qsizetype blocks = 0;
    std::vector<QString> messages;
};

// The measure calls below must stay in the order of steps, because a running counter and not a
// name ties them together. The rows share one window and one report area, so later rows work on
// what earlier ones left there.
Run runOnce(const std::vector<bool>& wanted, const QString& grabDirectory) {
    startFreshBench();

    Run run;
    auto form = std::make_unique<TForm1>();
    Form1 = form.get();
    // The handler holds a reference to run, so it has to be taken out again before this function
    // returns.
    const auto previous = Omniums::setMessageHandler([&run](const std::u16string& text) {
        run.messages.push_back(QString::fromStdU16String(text));
    });
    form->show();
    // An unexposed window would not really be painted, which would make the times meaningless, so
    // a timeout here ends the program.
    if (!QTest::qWaitForWindowExposed(form.get())) {
        std::fprintf(stderr, "the window was not shown\n");
        std::exit(1);
    }
    // The focus rests on a button without handlers of its own, so that no field is left (and no
    // exit handler run) between the actions.
    form->Button7->setFocus();
    settleAndPaint(*form);

    TForm1& f = *form;
    std::size_t i = 0;
    // The setup is settled and painted before the clock starts, so that its pending work is not
    // charged to the action. The picture is taken after the clock has stopped. The counter
    // advances for a skipped step too.
    auto measure = [&](auto setup, auto action) {
        double ms = 0;
        if (wanted[i]) {
            setup();
            settleAndPaint(f);
            ms = timed(f, action);
            if (!grabDirectory.isEmpty())
                f.grab().save(grabDirectory + QStringLiteral("/step%1.png").arg(i));
        }
        run.times.push_back(ms);
        ++i;
    };
    // Timed without the window's paint.
    auto measureAlone = [&](auto action) {
        double ms = 0;
        if (wanted[i]) {
            const auto start = Clock::now();
            action();
            ms = millisecondsSince(start);
        }
        run.times.push_back(ms);
        ++i;
    };

    measure([&] { setRange(f, 8183); }, [&] { QTest::mouseClick(f.Button1, Qt::LeftButton); });
    measure([&] { setRange(f, 65535); }, [&] { QTest::mouseClick(f.Button7, Qt::LeftButton); });
    measure(
        [&] {
            // The set is filled directly because only the click is to be timed. Member n is bit n
            // % 8 of byte n / 8, so 0xFE in byte 0 clears member 0 alone.
            setRange(f, 65535);
            std::fill(currentSet.begin(), currentSet.end(), std::uint8_t{0xFF});
            currentSet[0] = 0xFE; // every member but 0
            f.Edit1->setText(QStringLiteral("65535"));
        },
        [&] { QTest::mouseClick(f.Button2, Qt::LeftButton); });
    measure([&] { f.Edit2->setText(QStringLiteral("[0..65535]")); },
            [&] { QTest::keyClick(f.Edit2, Qt::Key_Return); });
    measure([&] { f.Edit2->setText(QStringLiteral("[0..1048575]")); },
            [&] { QTest::keyClick(f.Edit2, Qt::Key_Return); });
    measure(
        [&] {
            // The text has 32,768 characters: 16,384 digits, 8,191 separators of two characters
            // and two brackets. It is built in the setup, outside the time.
            QStringList values;
            for (int n = 0; n < 8192; ++n)
                values << QStringLiteral("85");
            f.Edit5->setText(u'(' + values.join(QStringLiteral(", ")) + u')');
        },
        [&] { QTest::keyClick(f.Edit5, Qt::Key_Return); });
    measure([&] { f.Memo1->verticalScrollBar()->setValue(0); },
            [&] {
                // The maximum is read when the action runs, after the setup has been settled, so
                // it fits the report as it then stands.
                QScrollBar* bar = f.Memo1->verticalScrollBar();
                bar->setValue(bar->maximum());
            });

    measure(
        [&] { f.Memo1->verticalScrollBar()->setValue(f.Memo1->verticalScrollBar()->maximum()); },
        [&] {
            // The search through the blocks is part of the time. The strict comparison keeps the
            // first of equally long blocks. The scroll bar counts displayed lines, not blocks,
            // hence firstLineNumber().
            QTextBlock longest = f.Memo1->document()->firstBlock();
            for (QTextBlock b = longest; b.isValid(); b = b.next())
                if (b.length() > longest.length())
                    longest = b;
            f.Memo1->verticalScrollBar()->setValue(longest.firstLineNumber());
        });

    measure([&] { f.Edit2->setText(QStringLiteral("0,200000000")); },
            [&] { QTest::keyClick(f.Edit2, Qt::Key_Return); });
    // The library's own work for the row before, timed alone.
    measureAlone([] {
        std::u16string text = u"0,200000000";
        Omniums::TarrSet set;
        Omniums::OmniumConstructor(text, set);
        std::u16string members;
        std::u16string constructor;
        Omniums::OmniumMembersText(set, members);
        Omniums::OmniumToConstructor(set, constructor);
        // The parser takes its text by non-const reference, so the second parse gets a text of its
        // own instead of one the first may have changed.
        std::u16string again = u"0,200000000";
        Omniums::TarrSet counted;
        Omniums::OmniumConstructor(again, counted);
        // volatile keeps the compiler from dropping a count that nothing reads.
        volatile std::uint32_t count = Omniums::cardOmnium(counted);
        (void)count;
        const QString byteForm = byteFormText(set);
    });
    // 100 million characters in a field and in the report's last line.
    const QString hundredMillion =
        QString(u'1') + QString(QStringLiteral(", 0")).repeated(33'333'333);
    // The empty action leaves just the repaint to be timed; filling the field and the report is
    // setup. The four rows after this one work on the text placed here: 1 + 3 * 33,333,333 =
    // 100,000,000 characters.
    measure(
        [&] {
            sandboxSet.clear();
            f.Edit2->clear();
            f.Edit4->clear();
            f.Edit5->clear();
            // The field's own copy, as a typed or pasted text would be.
            f.Edit3->setText(QString(hundredMillion.constData(), hundredMillion.size()));
            // Position 50,000,000, where the key press rows start. The Right arrow moves on by
            // one, so in a full run the digit is typed at 50,000,001.
            f.Edit3->setCursorPosition(static_cast<int>(hundredMillion.size() / 2));
            appendReport(hundredMillion);
            QScrollBar* bar = f.Memo1->verticalScrollBar();
            bar->setValue(bar->maximum());
        },
        [&] {});
    const int middleLine = f.Memo1->document()->lastBlock().firstLineNumber() +
                           f.Memo1->document()->lastBlock().lineCount() / 2;
    measure(
        [&] { f.Memo1->verticalScrollBar()->setValue(middleLine); },
        [&] { f.Memo1->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd); });
    // Focus moves in the setup, so that handlers run by leaving or entering a control stay out of
    // the time.
    measure([&] { f.Edit3->setFocus(); }, [&] { QTest::keyClick(f.Edit3, Qt::Key_Right); });
    measure([&] { f.Edit3->setFocus(); }, [&] { QTest::keyClick(f.Edit3, Qt::Key_5); });
    measure(
        [&] {
            f.Memo1->setFocus();
            // The cursor starts at the beginning of the last block, so half the text length is
            // added to that position. The scroll bar is set after the cursor, to have the last
            // word on which lines are shown.
            QTextCursor cursor(f.Memo1->document()->lastBlock());
            cursor.setPosition(cursor.position() + static_cast<int>(hundredMillion.size() / 2));
            f.Memo1->setTextCursor(cursor);
            f.Memo1->verticalScrollBar()->setValue(middleLine);
        },
        [&] { QTest::keyClick(f.Memo1, Qt::Key_Down); });

    // Read while the form still exists, since Memo1 goes with it.
    run.characters = f.Memo1->document()->characterCount();
    run.blocks = f.Memo1->document()->blockCount();
    Omniums::setMessageHandler(previous);
    // Cleared before the form is destroyed, so that the global never points to a dead window.
    Form1 = nullptr;
    form.reset();
    return run;
}

// Takes a copy, so sorting leaves the caller's order alone. Five values give the third; four give
// the mean of the second and third. The list must not be empty, which main ensures by making at
// least one run.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void usage() {
    std::fprintf(stderr, "usage: window_benchmark [--runs N] [--only I,J,...] [--grab DIR]\n"
                         "  --grab: a picture of the window after each step, DIR/stepI.png\n"
                         "  steps: ");
    for (std::size_t i = 0; i < std::size(steps); ++i)
        std::fprintf(stderr, "%zu %s%s", i, steps[i].name, i + 1 < std::size(steps) ? "; " : "\n");
}

} // namespace

int main(int argc, char** argv) {
    // The final 0 keeps a platform already set in the environment. This has to precede the
    // Application, which picks its platform when constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int runs = 5;
    std::vector<bool> wanted(std::size(steps), true);
    QString grabDirectory;
    for (int a = 1; a < argc; ++a) {
        if (!std::strcmp(argv[a], "--runs") && a + 1 < argc) {
            // Zero, a negative number or a word that is no number all end up as one run, so
            // all.back() below has an element.
            runs = std::max(1, std::atoi(argv[++a]));
        } else if (!std::strcmp(argv[a], "--grab") && a + 1 < argc) {
            grabDirectory = QString::fromLocal8Bit(argv[++a]);
        } else if (!std::strcmp(argv[a], "--only") && a + 1 < argc) {
            // The list replaces the default of every step: "8,9" leaves rows 8 and 9. Indices past
            // the last step are ignored.
            std::fill(wanted.begin(), wanted.end(), false);
            for (const QString& index : QString::fromLocal8Bit(argv[++a]).split(u',')) {
                const auto n = static_cast<std::size_t>(index.toUInt());
                if (n < wanted.size())
                    wanted[n] = true;
            }
        } else {
            usage();
            return 2;
        }
    }

    // Qt gets an argument list of its own, without the options read above. It keeps references to
    // both, so they are declared before the application and outlive it.
    int appArgc = 1;
    char name[] = "window_benchmark";
    char* appArgv[] = {name, nullptr};
    Application application(appArgc, appArgv);

    std::vector<Run> all;
    for (int r = 0; r < runs; ++r) {
        all.push_back(runOnce(wanted, grabDirectory));
        // Progress goes to stderr and the table to stdout, so the table can be redirected alone.
        // Skipped steps show as 0.0 here and are left out of the table.
        std::fprintf(stderr, "run %d:", r + 1);
        for (const double ms : all.back().times)
            std::fprintf(stderr, " %.1f", ms);
        std::fprintf(stderr, " ms\n");
    }

    std::printf("| action | what is timed | median | min | max |\n|---|---|---|---|---|\n");
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        if (!wanted[i])
            continue;
        // Gathers one step across the runs, relying on each run having an entry for every step.
        std::vector<double> times;
        for (const Run& run : all)
            times.push_back(run.times[i]);
        std::printf("| %s | %s | %.1f ms | %.1f ms | %.1f ms |\n", steps[i].name, steps[i].what,
                    median(times), *std::min_element(times.begin(), times.end()),
                    *std::max_element(times.begin(), times.end()));
    }
    const Run& last = all.back();
    std::printf("\nReport area at the end of a run: %lld characters in %lld lines. Messages "
                "recorded in a run:",
                static_cast<long long>(last.characters), static_cast<long long>(last.blocks));
    for (const QString& message : last.messages)
        std::printf(" \"%s\"", message.left(60).toUtf8().constData());
    std::printf("\n");
    return 0;
}
