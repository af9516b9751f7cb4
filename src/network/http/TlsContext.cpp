#include "network/http/TlsContext.h"

#include "core/identity/Identity.h"

#include <QByteArray>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace kestrine {

namespace {

// Every certificate passes the handshake; the fingerprint check above TLS decides.
int acceptAnyCertificate(int, X509_STORE_CTX *) { return 1; }

QByteArray derOf(const QString &pemBody)
{
    return QByteArray::fromBase64(stripPemMarkers(pemBody).toLatin1());
}

} // namespace

std::shared_ptr<TlsContext> TlsContext::make(const StoredSecurityContext &identity, Role role)
{
    SSL_CTX *context = SSL_CTX_new(role == Role::server ? TLS_server_method() : TLS_client_method());
    if (!context)
        throw IdentityError("A TLS context cannot be made");
    std::shared_ptr<TlsContext> made(new TlsContext(context, role));

    const QByteArray certificateDer = derOf(identity.certificate);
    const auto *certificateBytes = reinterpret_cast<const unsigned char *>(certificateDer.constData());
    X509 *certificate = d2i_X509(nullptr, &certificateBytes, certificateDer.size());
    const QByteArray keyDer = derOf(identity.privateKey);
    const auto *keyBytes = reinterpret_cast<const unsigned char *>(keyDer.constData());
    EVP_PKEY *key = d2i_AutoPrivateKey(nullptr, &keyBytes, keyDer.size());
    const bool loaded = certificate && key && SSL_CTX_use_certificate(context, certificate) == 1 &&
                        SSL_CTX_use_PrivateKey(context, key) == 1 && SSL_CTX_check_private_key(context) == 1;
    X509_free(certificate);
    EVP_PKEY_free(key);
    ERR_clear_error();
    if (!loaded)
        throw IdentityError("The device's private key or certificate cannot be loaded");

    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, acceptAnyCertificate);
    SSL_CTX_set_options(context, SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION);
    // Writes may be taken in part and retried from a moved buffer: the stream queues its own.
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // Peers do not resume sessions: no cache, no tickets to make and send after each handshake.
    SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_OFF);
    if (role == Role::server)
        SSL_CTX_set_num_tickets(context, 0);
    return made;
}

TlsContext::~TlsContext() { SSL_CTX_free(m_context); }

} // namespace kestrine
