#pragma once

// Starts tests/support/fake-secret-service.py on the test's session bus (a private one: run the test
// under tests/support/private-bus.sh) and stops it again. Its items live in a file of the test's
// own, so a later fake finds what an earlier one stored.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

namespace kestrine::test {

class FakeSecretService {
public:
    struct Behaviour {
        bool hang = false;
        double answerDelaySeconds = 0;
        bool locked = false;
        double promptDelaySeconds = 0;
        bool dismissPrompt = false;
    };

    // `folder` holds the store ("items.json") and the call log ("calls").
    explicit FakeSecretService(const QString &folder) : m_folder(folder) {}
    ~FakeSecretService() { stop(); }

    static QString script()
    {
        return qEnvironmentVariable("KESTRINE_SOURCE_DIR") + QStringLiteral("/tests/support/fake-secret-service.py");
    }

    // True once it owns org.freedesktop.secrets.
    bool start(const Behaviour &behaviour)
    {
        stop();
        QStringList args{QStringLiteral("--store"), storePath(), QStringLiteral("--calls"), callsPath()};
        if (behaviour.hang)
            args << QStringLiteral("--hang");
        if (behaviour.answerDelaySeconds > 0)
            args << QStringLiteral("--answer-delay") << QString::number(behaviour.answerDelaySeconds);
        if (behaviour.locked)
            args << QStringLiteral("--locked");
        if (behaviour.promptDelaySeconds > 0)
            args << QStringLiteral("--prompt-delay") << QString::number(behaviour.promptDelaySeconds);
        if (behaviour.dismissPrompt)
            args << QStringLiteral("--dismiss-prompt");
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(script(), args);
        if (!m_process.waitForStarted(10000))
            return false;
        QByteArray out;
        while (!out.contains("ready\n") && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(30000);
            out += m_process.readAllStandardOutput();
        }
        return out.contains("ready\n");
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    QString storePath() const { return QDir(m_folder).filePath(QStringLiteral("items.json")); }
    QString callsPath() const { return QDir(m_folder).filePath(QStringLiteral("calls")); }

    // The methods asked so far, in order.
    QStringList calls() const
    {
        QFile file(callsPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QByteArray storedItems() const
    {
        QFile file(storePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QString m_folder;
    QProcess m_process;
};

} // namespace kestrine::test
