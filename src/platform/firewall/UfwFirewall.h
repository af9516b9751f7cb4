#pragma once

#include "core/desktop/DesktopIntegration.h"
#include "core/desktop/FirewallPorts.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace kestrine {

// Runs a program with an argument vector (no shell) and answers its exit code.
class CommandRunner {
public:
    enum class End { exited, failedToStart, crashed };
    struct Result {
        End end = End::exited;
        int exitCode = 0;
    };
    virtual ~CommandRunner() = default;
    virtual QCoro::Task<Result> run(QString program, QStringList arguments) = 0;
};

// The real one: QProcess, waiting as long as the program runs (a password dialog may stay open).
class ProcessRunner : public CommandRunner {
public:
    QCoro::Task<Result> run(QString program, QStringList arguments) override;
};

// Absolute paths of the firewall front-end and of the tool that runs it elevated; empty when absent.
struct FirewallTools {
    QString ufw;
    QString pkexec;
};
// ufw lives in /usr/sbin, which a user's PATH usually lacks; pkexec is looked up in PATH.
FirewallTools findFirewallTools();

// The ufw arguments that open the ports: one rule for both protocols when the ports are equal,
// else one rule per protocol. Each rule carries the product name as its comment.
QList<QStringList> ufwRuleArguments(const FirewallPorts &ports);

// Opens the program's ports in ufw through pkexec. Earlier rules stay: the port they opened is
// not known any more. Never enables ufw or changes its default policies.
class UfwFirewall {
public:
    UfwFirewall(std::shared_ptr<CommandRunner> runner, std::function<FirewallTools()> findTools = findFirewallTools);

    // While a request runs, another answers `busy` at once and runs nothing.
    QCoro::Task<FirewallOutcome> addRules(FirewallPorts ports);

private:
    QCoro::Task<FirewallOutcome> runRules(FirewallPorts ports);

    std::shared_ptr<CommandRunner> m_runner;
    std::function<FirewallTools()> m_findTools;
    bool m_running = false;
};

} // namespace kestrine
