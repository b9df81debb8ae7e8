// The real OmniumTest window at its limits: each of its heaviest actions is started as the user
// starts it (a click or a key sent to the control), and timed until its report is appended and
// the whole window has been painted again. Not a test: run it with benchmarks/run_window.sh.
//
// One run builds a fresh window and goes through every action in turn, in one report area, then
// times a scroll of the report area from its top to its bottom. Several runs give the medians.
// Messages are recorded instead of shown, so no modal box waits.
#include "Application.h"
#include "OmniumTestUnit1.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>
#include <QTest>
#include <QTextBlock>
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
};

/// Lets every posted event run, then paints the whole window at once; what the user would see.
void settleAndPaint(QWidget& window) {
    QCoreApplication::processEvents();
    window.repaint();
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

template <class Action>
double timed(QWidget& window, Action action) {
    const auto start = Clock::now();
    action();
    settleAndPaint(window);
    return millisecondsSince(start);
}

/// Applies a working range as the user does: the number in Edit6 and Enter.
void setRange(TForm1& form, int top) {
    form.Edit6->setText(QString::number(top));
    QTest::keyClick(form.Edit6, Qt::Key_Return);
    if (rangeTop != top) {
        std::fprintf(stderr, "working range %d was not applied\n", top);
        std::exit(1);
    }
}

struct Run {
    std::vector<double> times; // one per step
    qsizetype characters = 0;  // of Memo1 at the end
    qsizetype blocks = 0;
    std::vector<QString> messages;
};

Run runOnce(const std::vector<bool>& wanted, const QString& grabDirectory) {
    benchState = BenchState{};

    Run run;
    auto form = std::make_unique<TForm1>();
    Form1 = form.get();
    const auto previous = Omniums::setMessageHandler([&run](const std::u16string& text) {
        run.messages.push_back(QString::fromStdU16String(text));
    });
    form->show();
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

    measure([&] { setRange(f, 8183); }, [&] { QTest::mouseClick(f.Button1, Qt::LeftButton); });
    measure([&] { setRange(f, 65535); }, [&] { QTest::mouseClick(f.Button7, Qt::LeftButton); });
    measure(
        [&] {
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
            QStringList values;
            for (int n = 0; n < 8192; ++n)
                values << QStringLiteral("85");
            f.Edit5->setText(u'(' + values.join(QStringLiteral(", ")) + u')');
        },
        [&] { QTest::keyClick(f.Edit5, Qt::Key_Return); });
    measure([&] { f.Memo1->verticalScrollBar()->setValue(0); },
            [&] {
                QScrollBar* bar = f.Memo1->verticalScrollBar();
                bar->setValue(bar->maximum());
            });

    measure(
        [&] { f.Memo1->verticalScrollBar()->setValue(f.Memo1->verticalScrollBar()->maximum()); },
        [&] {
            QTextBlock longest = f.Memo1->document()->firstBlock();
            for (QTextBlock b = longest; b.isValid(); b = b.next())
                if (b.length() > longest.length())
                    longest = b;
            f.Memo1->verticalScrollBar()->setValue(longest.firstLineNumber());
        });

    run.characters = f.Memo1->document()->characterCount();
    run.blocks = f.Memo1->document()->blockCount();
    Omniums::setMessageHandler(previous);
    Form1 = nullptr;
    form.reset();
    return run;
}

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
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int runs = 5;
    std::vector<bool> wanted(std::size(steps), true);
    QString grabDirectory;
    for (int a = 1; a < argc; ++a) {
        if (!std::strcmp(argv[a], "--runs") && a + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++a]));
        } else if (!std::strcmp(argv[a], "--grab") && a + 1 < argc) {
            grabDirectory = QString::fromLocal8Bit(argv[++a]);
        } else if (!std::strcmp(argv[a], "--only") && a + 1 < argc) {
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

    int appArgc = 1;
    char name[] = "window_benchmark";
    char* appArgv[] = {name, nullptr};
    Application application(appArgc, appArgv);

    std::vector<Run> all;
    for (int r = 0; r < runs; ++r) {
        all.push_back(runOnce(wanted, grabDirectory));
        std::fprintf(stderr, "run %d:", r + 1);
        for (const double ms : all.back().times)
            std::fprintf(stderr, " %.1f", ms);
        std::fprintf(stderr, " ms\n");
    }

    std::printf("| action | what is timed | median | min | max |\n|---|---|---|---|---|\n");
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        if (!wanted[i])
            continue;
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
