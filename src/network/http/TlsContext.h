#pragma once

#include "core/records/Records.h"

#include <memory>

typedef struct ssl_ctx_st SSL_CTX;

namespace kestrine {

// One TLS context per identity and role, built once and shared by every connection of a server
// or a client: loading the key and certificate into a fresh context costs more than a handshake.
// Both roles present this device's certificate, ask the other side for its own and let any
// certificate through the handshake (self-signed is the rule); who the peer is, is decided above
// TLS by the certificate's fingerprint.
class TlsContext {
public:
    enum class Role { server, client };

    // Throws IdentityError (without key text) when the key or certificate cannot be loaded.
    static std::shared_ptr<TlsContext> make(const StoredSecurityContext &identity, Role role);
    ~TlsContext();

    TlsContext(const TlsContext &) = delete;
    TlsContext &operator=(const TlsContext &) = delete;

    SSL_CTX *handle() const { return m_context; }
    Role role() const { return m_role; }

private:
    TlsContext(SSL_CTX *context, Role role) : m_context(context), m_role(role) {}

    SSL_CTX *m_context;
    Role m_role;
};

} // namespace kestrine
