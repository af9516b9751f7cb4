#pragma once

#include "network/http/Router.h"
#include "network/http/ServerLimits.h"
#include "network/http/TcpListener.h"

#include "core/records/Records.h"

#include <QHash>
#include <QObject>

#include <memory>

namespace kestrine {

class HttpConnection;
class TlsContext;
class TlsStream;

// The listening HTTPS server and its open connections. It serves every request through the
// router it was made with. It presents the identity's certificate and asks every client for
// one, letting any certificate (or none) through: the routes judge the fingerprint.
class HttpServerHandle : public QObject {
    Q_OBJECT
public:
    // Throws IdentityError when the identity's key or certificate cannot be loaded.
    HttpServerHandle(const StoredSecurityContext &identity, std::shared_ptr<const Router> router,
                     ServerLimits limits = {});
    ~HttpServerHandle() override;

    // Listens on every IPv4 interface (the IPv6 wildcard would show peers as ::ffff:a.b.c.d).
    // Throws ServerBindError.
    void listen(quint16 port);
    // The port really bound, which differs from the one asked for when that was 0.
    quint16 port() const;
    bool isListening() const;
    // Stops listening and drops every connection at once, handshaking ones included.
    void close();
    // Connections past their handshake.
    int connectionCount() const;
    // Every accepted connection not yet closed, handshaking ones included.
    int openCount() const { return m_open; }

private:
    void onAccepted(int descriptor, quint32 peerAddress);
    void startHandshake(int descriptor, quint32 peerAddress);
    void release(quint32 peerAddress);

    std::shared_ptr<TlsContext> m_tls;
    std::shared_ptr<const Router> m_router;
    ServerLimits m_limits;
    // Before the sockets: a socket going away releases its count.
    int m_open = 0;
    QHash<quint32, int> m_openByAddress;
    TcpListener m_listener;
    // Parent of the sockets still in their handshake.
    QObject m_handshaking;
};

} // namespace kestrine
