#pragma once

// The device identities of the tests, and the real openssl command line to check one.
// Each identity is made once per test binary (generation costs 0.15-0.6 s): this device's own, a
// paired peer's and a stranger's, the device that is paired with nobody here.

#include "core/identity/Identity.h"

#include <QProcess>
#include <QStringList>
#include <QtGlobal>

namespace kestrine::test {

inline const StoredSecurityContext &ownIdentity()
{
    static const StoredSecurityContext identity = generateIdentity();
    return identity;
}

inline const StoredSecurityContext &peerIdentity()
{
    static const StoredSecurityContext identity = generateIdentity();
    return identity;
}

inline const StoredSecurityContext &strangerIdentity()
{
    static const StoredSecurityContext identity = generateIdentity();
    return identity;
}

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
    const QString out = runOpenssl({QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-fingerprint"),
                                    QStringLiteral("-sha1")},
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

} // namespace kestrine::test
