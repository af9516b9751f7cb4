#pragma once

#include "core/records/Records.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>

namespace kestrine {

// The TLS material of this device, as Qt objects. Throws IdentityError (without key text) when the
// stored key or certificate cannot be loaded.
QSslKey loadPrivateKey(const StoredSecurityContext &identity);
QSslCertificate loadCertificate(const StoredSecurityContext &identity);

// The server's TLS context: own certificate and key, no trusted authorities, and
// QSslSocket::QueryPeer: every client is asked for a certificate and let through with any, or none
// (then QSslSocket::peerCertificate() is null). sslErrors are reported but do not stop the handshake.
QSslConfiguration serverTlsConfiguration(const StoredSecurityContext &identity);

// The clients' TLS context: presents own certificate and key,
// trusts no authority, and asks for the server's certificate without judging it (QueryPeer). The
// peer check by fingerprint is the client's: compare fingerprintOf(peerCertificate())
// before any request data is sent.
QSslConfiguration clientTlsConfiguration(const StoredSecurityContext &identity);

// Lower-case hex SHA-1 of the certificate's DER bytes; empty for a null certificate.
QString fingerprintOf(const QSslCertificate &certificate);

} // namespace kestrine
