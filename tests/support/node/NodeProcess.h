#pragma once

// Starts kestrine_node inside a namespace of a test LAN (tests/support/lan.sh) and talks to it
// line by line. The test process itself stays in its own namespace and sends nothing.

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

namespace kestrine::test {

// "<prefix><i>" of the LAN that lan.sh made for this run, and its address.
inline QString lanNodeName(int i)
{
    const QByteArray prefix = qgetenv("KESTRINE_LAN_PREFIX");
    if (prefix.isEmpty())
        qFatal("run under tests/support/lan.sh: KESTRINE_LAN_PREFIX is not set");
    return QString::fromLatin1(prefix) + QString::number(i);
}

inline QString lanNodeAddress(int i) { return QStringLiteral("10.77.0.1%1").arg(i); }

class NodeProcess {
public:
    // Starts the node in the namespace and waits for its "ready" line.
    NodeProcess(const QString &netns, const QStringList &settings, int readyTimeoutMs = 20000)
    {
        m_process.setStandardErrorFile(m_home.filePath(QStringLiteral("node.log")));
        m_process.start(QStringLiteral("ip"), QStringList{QStringLiteral("netns"), QStringLiteral("exec"), netns,
                                                          QStringLiteral(KESTRINE_NODE), home()} +
                                                  settings);
        const nlohmann::json ready = waitFor("ready", readyTimeoutMs);
        fingerprint = QString::fromStdString(ready.value("fingerprint", std::string()));
        port = ready.value("port", std::int64_t(-1));
    }
    ~NodeProcess()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("quit\n");
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }
    NodeProcess(const NodeProcess &) = delete;
    NodeProcess &operator=(const NodeProcess &) = delete;

    // Sends a command line and waits for its answer; an empty object when none came.
    nlohmann::json command(const QString &line, int timeoutMs = 10000)
    {
        m_process.write(line.toUtf8() + '\n');
        return waitFor(line.section(QLatin1Char(' '), 0, 0).toStdString(), timeoutMs);
    }

    // The node's home folder (preferences, gallery/, node.log).
    QString home() const { return m_home.path(); }

    // The node's own log (stderr), for failure messages.
    QString logText() const
    {
        QFile file(m_home.filePath(QStringLiteral("node.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QString fingerprint;
    std::int64_t port = -1;

private:
    nlohmann::json waitFor(const std::string &cmd, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            while (m_process.canReadLine()) {
                const auto answer = nlohmann::json::parse(m_process.readLine().trimmed().toStdString(), nullptr, false);
                if (!answer.is_discarded() && answer.value("cmd", std::string()) == cmd)
                    return answer;
            }
            if (m_process.state() == QProcess::NotRunning)
                break;
            m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        }
        qWarning("node: no answer to %s; its log:\n%s", cmd.c_str(), qPrintable(logText()));
        return nlohmann::json::object();
    }

    QTemporaryDir m_home;
    QProcess m_process;
};

} // namespace kestrine::test
