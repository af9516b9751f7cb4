#pragma once

// Starts kestrine_test_node inside a namespace of a test LAN (tests/support/lan.sh) and talks to
// it line by line. The test process itself stays in its own namespace and sends nothing.

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <memory>

namespace kestrine::testing {

// "<prefix><i>" of the LAN that lan.sh made for this test run.
inline QString lanNode(int i)
{
    const QByteArray prefix = qgetenv("KESTRINE_LAN_PREFIX");
    if (prefix.isEmpty())
        qFatal("run under tests/support/lan.sh: KESTRINE_LAN_PREFIX is not set");
    return QString::fromLatin1(prefix) + QString::number(i);
}

inline QString lanAddress(int i) { return QStringLiteral("10.77.0.1%1").arg(i); }

class TestNodeProcess {
public:
    // Starts the node in the namespace and waits for its "ready" line.
    TestNodeProcess(const QString &netns, const QStringList &settings, int readyTimeoutMs = 20000)
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setStandardErrorFile(m_home.filePath(QStringLiteral("node.log")));
        m_process.start(QStringLiteral("ip"), QStringList{QStringLiteral("netns"), QStringLiteral("exec"), netns,
                                                          QStringLiteral(KESTRINE_TEST_NODE), m_home.path()} +
                                                  settings);
        const nlohmann::json ready = waitFor("ready", readyTimeoutMs);
        fingerprint = QString::fromStdString(ready.value("fingerprint", std::string()));
        port = ready.value("port", std::int64_t(-1));
    }
    ~TestNodeProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.write("quit\n");
            if (!m_process.waitForFinished(3000))
                m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    TestNodeProcess(const TestNodeProcess &) = delete;
    TestNodeProcess &operator=(const TestNodeProcess &) = delete;

    // Sends a command line and waits for its answer.
    nlohmann::json command(const QString &line, int timeoutMs = 10000)
    {
        m_process.write(line.toUtf8() + '\n');
        return waitFor(line.section(' ', 0, 0).toStdString(), timeoutMs);
    }

    // The node's log lines (stderr), for a failure message.
    QString logText() const
    {
        QFile f(m_home.filePath(QStringLiteral("node.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QString fingerprint;
    std::int64_t port = -1;

private:
    nlohmann::json waitFor(const std::string &cmd, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            while (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine().trimmed();
                const auto answer = nlohmann::json::parse(line.toStdString(), nullptr, false);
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

} // namespace kestrine::testing
