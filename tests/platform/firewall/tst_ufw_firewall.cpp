/*
 * Tests UfwFirewall, which turns the TCP and UDP ports into ufw "allow" rules and runs each one
 * through pkexec using a CommandRunner. ScriptedRunner stands in for that runner: it records every
 * run's program and arguments, and answers from a queue of results or holds a run open until
 * released. The slots check four things: the exact argument vectors, how each kind of process
 * ending maps to a FirewallOutcome, that port zero and a second request during a held run start
 * nothing, and that the real ProcessRunner passes arguments and exit codes through unchanged.
 */
#include "platform/firewall/UfwFirewall.h"

#include "support/AwaitTask.h"
#include "support/ScriptedCommandRunner.h"

#include <QTest>

#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <deque>

using namespace kestrine;
using namespace Qt::Literals::StringLiterals;
using kestrine::test::await;
using Kind = FirewallOutcome::Kind;
using End = CommandRunner::End;
using test::ScriptedRunner;

// FirewallOutcome is used as a QTest data column and read back with QFETCH, so it must be a
// registered metatype.
Q_DECLARE_METATYPE(FirewallOutcome)

namespace {
// Stands in for the tool lookup: UfwFirewall takes a callable that returns the tool paths, so each
// test chooses which tools exist without touching the system.
const FirewallTools installed{QStringLiteral("/usr/sbin/ufw"), QStringLiteral("/usr/bin/pkexec")};

// The per-protocol argument tail expected when the TCP and UDP ports differ, one such rule per
// protocol.
QStringList rule(const QString &protocol, const QString &port)
{
    return {u"allow"_s, u"proto"_s, protocol, u"to"_s, u"any"_s, u"port"_s, port, u"comment"_s, u"Kestrine"_s};
}
} // namespace

class TestUfwFirewall : public QObject {
    Q_OBJECT
private slots:
    // Every run is pkexec with the absolute ufw path and the rule as separate arguments.
    void argumentLists_data()
    {
        // Each row expects a list of rules that follow "pkexec /usr/sbin/ufw". A single rule with
        // no "proto" is expected where both ports come out the same. The "bad port text" row
        // expects the 49283 rule, so the shell characters in the text never reach an argument.
        QTest::addColumn<QString>("portText");
        QTest::addColumn<QString>("multicastText");
        QTest::addColumn<QList<QStringList>>("rules");
        const QStringList both{u"allow"_s, u"49283"_s, u"comment"_s, u"Kestrine"_s};
        QTest::newRow("defaults: one rule for both") << "49283" << "224.0.0.192" << QList<QStringList>{both};
        QTest::newRow("bad port text falls back") << "49283; touch x" << "224.0.0.192" << QList<QStringList>{both};
        // A ":port" suffix on the multicast text sets the UDP port. 5000 differs from TCP 49283,
        // so two rules are expected, TCP first.
        QTest::newRow("other UDP port") << "49283" << "224.0.0.192:5000"
                                        << QList<QStringList>{rule(u"tcp"_s, u"49283"_s), rule(u"udp"_s, u"5000"_s)};
        // Both ends of the valid range, 65535 and 1, are accepted as they are.
        QTest::newRow("highest ports") << "65535" << "224.0.0.192:1"
                                       << QList<QStringList>{rule(u"tcp"_s, u"65535"_s), rule(u"udp"_s, u"1"_s)};
        // The surrounding spaces are dropped, and the TCP port then equals the UDP port 6000 from
        // the multicast text, so a single combined rule is expected.
        QTest::newRow("same port spelled out") << " 6000 " << "239.1.2.3:6000"
                                               << QList<QStringList>{{u"allow"_s, u"6000"_s, u"comment"_s, u"Kestrine"_s}};
    }
    void argumentLists()
    {
        QFETCH(QString, portText);
        QFETCH(QString, multicastText);
        QFETCH(QList<QStringList>, rules);
        auto runner = std::make_shared<ScriptedRunner>();
        UfwFirewall firewall(runner, [] { return installed; });
        QCOMPARE(await(firewall.addRules(firewallPorts(portText, multicastText))), FirewallOutcome{Kind::updated});
        // One run per expected rule, in order. Every run must be pkexec with the ufw path as its
        // first argument.
        QCOMPARE(runner->runs.size(), static_cast<std::size_t>(rules.size()));
        for (std::size_t i = 0; i < runner->runs.size(); ++i) {
            QCOMPARE(runner->runs[i].program, QStringLiteral("/usr/bin/pkexec"));
            QCOMPARE(runner->runs[i].arguments, QStringList{QStringLiteral("/usr/sbin/ufw")} + rules[static_cast<qsizetype>(i)]);
        }
    }

    void outcomes_data()
    {
        // Each run consumes the next queued result in order. "runs" is how many runs the firewall
        // started, which shows where it stopped.
        QTest::addColumn<FirewallTools>("tools");
        QTest::addColumn<QList<CommandRunner::Result>>("results");
        QTest::addColumn<int>("udpPort");
        QTest::addColumn<FirewallOutcome>("outcome");
        QTest::addColumn<int>("runs");
        const FirewallTools noUfw{QString(), QStringLiteral("/usr/bin/pkexec")};
        const FirewallTools noPkexec{QStringLiteral("/usr/sbin/ufw"), QString()};
        using R = CommandRunner::Result;
        using L = QList<R>;
        // A missing ufw gives notAvailable even when pkexec is also missing. A missing pkexec
        // alone gives noElevation. In both cases nothing runs.
        QTest::newRow("no ufw") << noUfw << L{} << 5000 << FirewallOutcome{Kind::notAvailable} << 0;
        QTest::newRow("no ufw and no pkexec") << FirewallTools{} << L{} << 5000 << FirewallOutcome{Kind::notAvailable} << 0;
        QTest::newRow("no pkexec") << noPkexec << L{} << 5000 << FirewallOutcome{Kind::noElevation} << 0;
        QTest::newRow("both rules added") << installed << L{R{}, R{}} << 5000 << FirewallOutcome{Kind::updated} << 2;
        // pkexec's exit 126 is expected as dismissed and 127 as notAuthorized, each after a single
        // run.
        QTest::newRow("dialog dismissed") << installed << L{R{End::exited, 126}} << 5000
                                          << FirewallOutcome{Kind::dismissed} << 1;
        QTest::newRow("no administrator rights") << installed << L{R{End::exited, 127}} << 5000
                                                 << FirewallOutcome{Kind::notAuthorized} << 1;
        // Any other exit code is reported as failed and carries that code. When the second rule
        // fails, both runs have happened and the code is 2.
        QTest::newRow("ufw fails") << installed << L{R{End::exited, 1}} << 5000 << FirewallOutcome{Kind::failed, 1} << 1;
        QTest::newRow("second rule fails") << installed << L{R{}, R{End::exited, 2}} << 5000
                                           << FirewallOutcome{Kind::failed, 2} << 2;
        // A pkexec that cannot start counts as noElevation, while a crash is a failure with code
        // -1.
        QTest::newRow("pkexec does not start") << installed << L{R{End::failedToStart, -1}} << 5000
                                               << FirewallOutcome{Kind::noElevation} << 1;
        QTest::newRow("pkexec crashes") << installed << L{R{End::crashed, -1}} << 5000
                                        << FirewallOutcome{Kind::failed, -1} << 1;
        // UDP port 0 is refused as invalidPort before any run.
        QTest::newRow("UDP port 0") << installed << L{} << 0 << FirewallOutcome{Kind::invalidPort} << 0;
    }
    void outcomes()
    {
        QFETCH(FirewallTools, tools);
        QFETCH(QList<CommandRunner::Result>, results);
        QFETCH(int, udpPort);
        QFETCH(FirewallOutcome, outcome);
        QFETCH(int, runs);
        // A default-constructed Result counts as success: "both rules added" queues two of them.
        auto runner = std::make_shared<ScriptedRunner>();
        runner->results.assign(results.begin(), results.end());
        UfwFirewall firewall(runner, [tools] { return tools; });
        // TCP is fixed at 49283, so any UDP port in the rows other than 49283 (such as 5000) needs
        // two runs when the first succeeds.
        QCOMPARE(await(firewall.addRules(FirewallPorts{49283, udpPort})), outcome);
        QCOMPARE(runner->runs.size(), static_cast<std::size_t>(runs));
    }

    void portZeroRunsNothing()
    {
        auto runner = std::make_shared<ScriptedRunner>();
        UfwFirewall firewall(runner, [] { return installed; });
        QCOMPARE(await(firewall.addRules(firewallPorts(QStringLiteral("0"), QStringLiteral("224.0.0.192")))),
                 FirewallOutcome{Kind::invalidPort});
        QVERIFY(runner->runs.empty());
    }

    // A second tap while the password dialog is open runs nothing and answers `busy`; once the
    // first run ended the next one runs again.
    void secondRequestWhileRunning()
    {
        auto runner = std::make_shared<ScriptedRunner>();
        // With hold set, the first run stays pending. The coroutine starts at once and stops at
        // its co_await, so one run has already been recorded on the next line.
        runner->hold = true;
        UfwFirewall firewall(runner, [] { return installed; });
        std::optional<FirewallOutcome> first;
        auto waiting = [](UfwFirewall &f, std::optional<FirewallOutcome> &out) -> QCoro::Task<> {
            out = co_await f.addRules(FirewallPorts{49283, 49283});
        }(firewall, first);
        QCOMPARE(runner->runs.size(), std::size_t{1});
        // While that run is open, a second request answers busy at once and adds no run.
        QCOMPARE(await(firewall.addRules(FirewallPorts{49283, 49283})), FirewallOutcome{Kind::busy});
        QCOMPARE(runner->runs.size(), std::size_t{1});

        runner->hold = false;
        // The release timer fires from the event loop. QTRY_VERIFY spins that loop until the first
        // request's outcome has been stored.
        runner->release.start(0);
        QTRY_VERIFY(first.has_value());
        QCOMPARE(*first, FirewallOutcome{Kind::updated});
        // Once the first run has ended the firewall accepts work again, which makes the second
        // recorded run.
        QCOMPARE(await(firewall.addRules(FirewallPorts{49283, 49283})), FirewallOutcome{Kind::updated});
        QCOMPARE(runner->runs.size(), std::size_t{2});
    }

    // The real runner: argument vectors reach the program unchanged, and exit codes come back.
    void processRunnerPassesArgumentsAsTheyAre()
    {
        ProcessRunner runner;
        // The script exits 7 only if $1 arrived as one unexpanded argument, "a; b $x". Otherwise
        // the failed test makes the exit status 1. The "sh" argument fills $0.
        const auto result = await(runner.run(QStringLiteral("/bin/sh"),
                                             {QStringLiteral("-c"), QStringLiteral("[ \"$1\" = 'a; b $x' ] && exit 7"),
                                              QStringLiteral("sh"), QStringLiteral("a; b $x")}));
        QCOMPARE(result.end, End::exited);
        QCOMPARE(result.exitCode, 7);
        // A program that does not exist reports failedToStart rather than an exit code.
        QCOMPARE(await(runner.run(QStringLiteral("/nonexistent/pkexec"), {})).end, End::failedToStart);
    }
};

QTEST_GUILESS_MAIN(TestUfwFirewall)
#include "tst_ufw_firewall.moc"
