/*
 * Builds Qt TLS objects from the stored identity. The key and certificate are re-encoded as PEM
 * and parsed by Qt, and a parse that yields a null object throws IdentityError. The server and
 * client configurations come from the same builder, so both present the identity, trust no
 * authority and query the peer.
 */
#include "network/http/TlsConfig.h"

#include "core/identity/Identity.h"

#include <QCryptographicHash>
#include <QSslSocket>

namespace kestrine {

QSslKey loadPrivateKey(const StoredSecurityContext &identity)
{
    // The PEM is written and parsed as an RSA key, so other key types come out null and throw.
    QSslKey key(encodeRsaPrivateKeyPem(identity.privateKey).toLatin1(), QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey);
    if (key.isNull())
        throw IdentityError("The device's private key cannot be loaded");
    return key;
}

QSslCertificate loadCertificate(const StoredSecurityContext &identity)
{
    QSslCertificate certificate(encodeCertificatePem(identity.certificate).toLatin1(), QSsl::Pem);
    if (certificate.isNull())
        throw IdentityError("The device's certificate cannot be loaded");
    return certificate;
}

namespace {

QSslConfiguration identityConfiguration(const StoredSecurityContext &identity)
{
    // Starting from the default configuration keeps Qt's default protocols and ciphers.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(loadCertificate(identity));
    configuration.setPrivateKey(loadPrivateKey(identity));
    // No trusted authorities (this also stops Qt from loading the system's on demand).
    configuration.setCaCertificates({});
    configuration.setPeerVerifyMode(QSslSocket::QueryPeer);
    return configuration;
}

} // namespace

QSslConfiguration serverTlsConfiguration(const StoredSecurityContext &identity)
{
    return identityConfiguration(identity);
}

QSslConfiguration clientTlsConfiguration(const StoredSecurityContext &identity)
{
    return identityConfiguration(identity);
}

QString fingerprintOf(const QSslCertificate &certificate)
{
    if (certificate.isNull())
        return {};
    // Hex of the SHA-1 digest, lower case as toHex writes it. Example: a null certificate gives an
    // empty string and never the hash of nothing.
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha1).toHex());
}

} // namespace kestrine
