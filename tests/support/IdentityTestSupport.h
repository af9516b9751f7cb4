#pragma once

// Shared by the identity, key-protection and TLS tests: one identity per test binary, log capture,
// and the real openssl command line.

#include "core/identity/Identity.h"
#include "core/startup/Logging.h"

#include <QProcess>
#include <QStringList>
#include <QTest>

#include <vector>

namespace kestrine::testing {

// Made once per test binary: generation costs 0.15-0.6 s.
inline const StoredSecurityContext &sharedIdentity()
{
    static const StoredSecurityContext identity = generateIdentity();
    return identity;
}

inline const StoredSecurityContext &secondIdentity()
{
    static const StoredSecurityContext identity = generateIdentity();
    return identity;
}

// Records every log record (root level opened to ALL) while it lives.
class LogCapture {
public:
    LogCapture()
        : m_previousLevel(logging::rootLevel()),
          m_previous(logging::setListener([this](const LogRecord &r) { m_records.push_back(r); }))
    {
        logging::setRootLevel(LogLevel::All);
    }
    ~LogCapture()
    {
        logging::setListener(m_previous);
        logging::setRootLevel(m_previousLevel);
    }
    const std::vector<LogRecord> &records() const { return m_records; }
    // Every printed line of every record, as formatLogRecord prints it.
    QString text() const
    {
        QStringList lines;
        for (const auto &r : m_records)
            lines << formatLogRecord(r);
        return lines.join(QLatin1Char('\n'));
    }
    int count(LogLevel level) const
    {
        int n = 0;
        for (const auto &r : m_records)
            n += r.level == level ? 1 : 0;
        return n;
    }
    void clear() { m_records.clear(); }

private:
    LogLevel m_previousLevel;
    logging::Listener m_previous;
    std::vector<LogRecord> m_records;
};

// Runs the real openssl command line with `input` on its standard input; fails the test when it
// cannot run or exits non-zero.
inline QString runOpenssl(const QStringList &args, const QByteArray &input)
{
    QProcess process;
    process.start(QStringLiteral("openssl"), args);
    if (!process.waitForStarted(10000))
        qFatal("openssl cannot be started: %s", qPrintable(process.errorString()));
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(30000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qFatal("openssl %s failed: %s", qPrintable(args.join(QLatin1Char(' '))),
               process.readAllStandardError().constData());
    return QString::fromUtf8(process.readAllStandardOutput());
}

// What `openssl x509 -noout -fingerprint -sha1` prints, lower-cased without colons.
inline QString opensslFingerprint(const QString &certificatePem)
{
    const QString out =
        runOpenssl({QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-fingerprint"), QStringLiteral("-sha1")},
                   certificatePem.toLatin1())
            .trimmed();
    return out.section(QLatin1Char('='), 1).remove(QLatin1Char(':')).toLower();
}

// No trace of the private key: neither its body, nor a piece of it, nor a PEM key marker.
inline bool holdsNoPrivateKey(const QString &text, const QString &privateKeyBody)
{
    if (text.contains(QLatin1String("PRIVATE KEY")))
        return false;
    // Any 32-character piece of the body (it is 1.6 kB of Base64) would betray it.
    for (qsizetype i = 0; i + 32 <= privateKeyBody.size(); i += 32) {
        if (text.contains(privateKeyBody.mid(i, 32)))
            return false;
    }
    return true;
}

} // namespace kestrine::testing
