#include "platform/firewall/UfwFirewall.h"

#include "core/startup/Logging.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <qcoro/qcoroprocess.h>

namespace kestrine {

namespace {
// pkexec's own exit codes: the authentication dialog was dismissed; no authorisation (no agent,
// wrong password, not an administrator).
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecNotAuthorized = 127;

struct RunningFlag {
    explicit RunningFlag(bool &flag) : m_flag(flag) { m_flag = true; }
    ~RunningFlag() { m_flag = false; }
    bool &m_flag;
};
} // namespace

QCoro::Task<CommandRunner::Result> ProcessRunner::run(QString program, QStringList arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    // A program that cannot start never reports that it started: do not wait for that.
    if (!QFileInfo(program).isExecutable())
        co_return Result{End::failedToStart, -1};
    const bool started = co_await qCoro(process).start(QIODevice::ReadWrite, std::chrono::seconds(10));
    if (!started)
        co_return Result{End::failedToStart, -1};
    co_await qCoro(process).waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit)
        co_return Result{End::crashed, -1};
    co_return Result{End::exited, process.exitCode()};
}

FirewallTools findFirewallTools()
{
    return {QStandardPaths::findExecutable(QStringLiteral("ufw"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")}),
            QStandardPaths::findExecutable(QStringLiteral("pkexec"))};
}

QList<QStringList> ufwRuleArguments(const FirewallPorts &ports)
{
    const QString comment = QStringLiteral("Kestrine");
    if (ports.tcp == ports.udp)
        return {{QStringLiteral("allow"), QString::number(ports.tcp), QStringLiteral("comment"), comment}};
    QList<QStringList> rules;
    for (const auto &[protocol, port] : {std::pair{QStringLiteral("tcp"), ports.tcp}, std::pair{QStringLiteral("udp"), ports.udp}})
        rules.append({QStringLiteral("allow"), QStringLiteral("proto"), protocol, QStringLiteral("to"),
                      QStringLiteral("any"), QStringLiteral("port"), QString::number(port), QStringLiteral("comment"),
                      comment});
    return rules;
}

UfwFirewall::UfwFirewall(std::shared_ptr<CommandRunner> runner, std::function<FirewallTools()> findTools)
    : m_runner(std::move(runner)), m_findTools(std::move(findTools))
{
}

QCoro::Task<FirewallOutcome> UfwFirewall::addRules(FirewallPorts ports)
{
    if (m_running)
        co_return FirewallOutcome{FirewallOutcome::Kind::busy};
    RunningFlag running(m_running);
    co_return co_await runRules(ports);
}

QCoro::Task<FirewallOutcome> UfwFirewall::runRules(FirewallPorts ports)
{
    using Kind = FirewallOutcome::Kind;
    // ufw refuses port 0 ("Bad port"); say so before asking for a password.
    if (ports.tcp == 0 || ports.udp == 0)
        co_return FirewallOutcome{Kind::invalidPort};
    const FirewallTools tools = m_findTools();
    if (tools.ufw.isEmpty())
        co_return FirewallOutcome{Kind::notAvailable};
    if (tools.pkexec.isEmpty())
        co_return FirewallOutcome{Kind::noElevation};

    for (const QStringList &rule : ufwRuleArguments(ports)) {
        loggers::cmdHelper.info(QStringLiteral("Running %1 %2 %3").arg(tools.pkexec, tools.ufw, rule.join(QLatin1Char(' '))));
        const QStringList arguments = QStringList{tools.ufw} + rule;
        const CommandRunner::Result result = co_await m_runner->run(tools.pkexec, arguments);
        if (result.end == CommandRunner::End::failedToStart) {
            loggers::cmdHelper.warning(QStringLiteral("Could not run command as admin"), QStringLiteral("pkexec did not start"));
            co_return FirewallOutcome{Kind::noElevation};
        }
        if (result.end == CommandRunner::End::crashed) {
            loggers::cmdHelper.warning(QStringLiteral("Could not run command as admin"), QStringLiteral("pkexec crashed"));
            co_return FirewallOutcome{Kind::failed, -1};
        }
        // Asking again after a dismissed or refused dialog would only annoy.
        if (result.exitCode == kPkexecDismissed)
            co_return FirewallOutcome{Kind::dismissed};
        if (result.exitCode == kPkexecNotAuthorized)
            co_return FirewallOutcome{Kind::notAuthorized};
        if (result.exitCode != 0) {
            loggers::cmdHelper.warning(QStringLiteral("The firewall rule was not added"),
                                       QStringLiteral("ufw ended with %1").arg(result.exitCode));
            co_return FirewallOutcome{Kind::failed, result.exitCode};
        }
    }
    co_return FirewallOutcome{Kind::updated};
}

} // namespace kestrine
