#pragma once

// A command runner as a test scripts it: what was run, in order, and the answers chosen by the
// test, for the firewall's tool and whatever else runs a program.

#include "platform/firewall/UfwFirewall.h"

#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <deque>
#include <vector>

namespace kestrine::test {

struct Run {
    QString program;
    QStringList arguments;
};

// Answers each run with the next scripted result (exit 0 once the script is used up); a held run
// waits until the test releases it.
class ScriptedRunner : public CommandRunner {
public:
    std::deque<Result> results;
    std::vector<Run> runs;
    bool hold = false;
    // Started by the test to let a held run end.
    QTimer release;

    QCoro::Task<Result> run(QString program, QStringList arguments) override
    {
        runs.push_back({program, arguments});
        if (hold) {
            release.setSingleShot(true);
            release.start(std::chrono::minutes(10));
            co_await qCoro(release).waitForTimeout();
        }
        if (results.empty())
            co_return Result{};
        const Result next = results.front();
        results.pop_front();
        co_return next;
    }
};

} // namespace kestrine::test
