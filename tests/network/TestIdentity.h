#pragma once

#include "network/TestHttpClient.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <stdexcept>

namespace kestrine::test {

// A throwaway self-signed identity for a test.
struct TestIdentity {
    QSslCertificate certificate;
    QSslKey key;
    QString fingerprint;

    ClientCertificate client() const { return {certificate, key}; }

    // What the server presents: this certificate, any client certificate or none let through.
    QSslConfiguration serverTls() const
    {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(certificate);
        config.setPrivateKey(key);
        config.setPeerVerifyMode(QSslSocket::QueryPeer);
        config.setCaCertificates({});
        return config;
    }
};

inline TestIdentity makeTestIdentity()
{
    QTemporaryDir dir;
    const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
    const QString certPath = dir.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certPath,
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=kestrine-test")});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        throw std::runtime_error("openssl could not make a test certificate");
    QFile keyFile(keyPath), certFile(certPath);
    if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly))
        throw std::runtime_error("test certificate files missing");
    TestIdentity identity;
    identity.key = QSslKey(keyFile.readAll(), QSsl::Rsa);
    identity.certificate = QSslCertificate(certFile.readAll());
    identity.fingerprint = QString::fromLatin1(identity.certificate.digest(QCryptographicHash::Sha1).toHex());
    return identity;
}

} // namespace kestrine::test
