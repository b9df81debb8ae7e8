// Seeded random sessions for the tests that hold a long-text widget against the toolkit's own:
// a few seconds from a fixed seed in the test command, longer or from another seed on demand.
//
// OMNIUMS_ORACLE_SECONDS: how long each such test runs (otherwise 3).
// OMNIUMS_ORACLE_SEED: the seed (otherwise a fixed one).
// OMNIUMS_ORACLE_SESSION: run only this session of the seed, to replay a failure.
#pragma once

#include <QClipboard>
#include <QGuiApplication>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace seeded {

constexpr std::uint64_t defaultSeed = 20261217;
constexpr double defaultSeconds = 3;

inline std::uint64_t seed() {
    const char* text = std::getenv("OMNIUMS_ORACLE_SEED");
    return text ? std::strtoull(text, nullptr, 10) : defaultSeed;
}

/// The events of one session so far, printed with a disagreement.
class Log {
public:
    void add(const QString& event) { events << event; }
    /// Adds to the last event, such as what it led to.
    void amend(const QString& more) { events.last() += more; }
    std::string text() const {
        QString all;
        for (qsizetype i = 0; i < events.size(); ++i)
            all += QStringLiteral("\n  %1: %2").arg(i).arg(events[i]);
        return all.toStdString();
    }

private:
    QStringList events;
};

/// Runs session(random, log) for sessions 0, 1, 2, ... of the seed until the time is up, each
/// from a generator of its own, so that one session can be replayed alone. A session returns
/// false once it found a disagreement; the run then stops, naming what replays it.
template <class Session>
void runSessions(Session session) {
    const std::uint64_t runSeed = seed();
    const char* secondsText = std::getenv("OMNIUMS_ORACLE_SECONDS");
    const double seconds = secondsText ? std::atof(secondsText) : defaultSeconds;
    const char* onlyText = std::getenv("OMNIUMS_ORACLE_SESSION");
    const long only = onlyText ? std::atol(onlyText) : -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long sessions = 0;
    for (long k = only >= 0 ? only : 0;; ++k) {
        std::mt19937_64 random(runSeed * 1'000'003u + static_cast<std::uint64_t>(k));
        Log log;
        ++sessions;
        if (!session(random, log)) {
            ADD_FAILURE() << "seed " << runSeed << ", session " << k
                          << "; replay with OMNIUMS_ORACLE_SEED=" << runSeed
                          << " OMNIUMS_ORACLE_SESSION=" << k << "\nevents:" << log.text();
            return;
        }
        if (only >= 0 || std::chrono::steady_clock::now() >= end)
            break;
    }
    std::printf("seed %llu: %ld sessions agreed\n", static_cast<unsigned long long>(runSeed),
                sessions);
}

/// A number from 0 to below bound.
inline int below(std::mt19937_64& random, int bound) {
    return static_cast<int>(random() % static_cast<std::uint64_t>(bound));
}

inline bool oneIn(std::mt19937_64& random, int n) {
    return below(random, n) == 0;
}

/// What two widgets put on the clipboard when given the same event, each from a clipboard that
/// held something else before; empty where the event copies nothing.
struct Copies {
    QString ours, toolkits;
};

template <class Widget, class Send>
Copies sendToBoth(const Send& send, Widget* ours, Widget* toolkits, bool copies) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    Copies result;
    if (copies)
        clipboard->setText(QStringLiteral("(before)"));
    send(ours);
    if (copies) {
        result.ours = clipboard->text();
        clipboard->setText(QStringLiteral("(before)"));
    }
    send(toolkits);
    if (copies)
        result.toolkits = clipboard->text();
    return result;
}

} // namespace seeded
