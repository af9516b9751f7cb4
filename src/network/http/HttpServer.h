#pragma once

#include "network/http/Router.h"
#include "network/http/ServerLimits.h"

#include "core/state/Handles.h"

#include <QObject>
#include <QSslConfiguration>
#include <QSslServer>

#include <memory>
#include <stdexcept>

namespace kestrine {

class HttpConnection;

// The port could not be bound; the text is the socket layer's.
class ServerBindError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The listening HTTPS server and its open connections. It serves every request through the
// router it was made with; the TLS configuration decides what clients must present.
class HttpServerHandle : public QObject {
    Q_OBJECT
public:
    HttpServerHandle(const QSslConfiguration &tls, std::shared_ptr<const Router> router, ServerLimits limits = {});
    ~HttpServerHandle() override;

    // Listens on every IPv4 interface (the IPv6 wildcard would show peers as ::ffff:a.b.c.d).
    // Throws ServerBindError.
    void listen(quint16 port);
    // The port really bound, which differs from the one asked for when that was 0.
    quint16 port() const;
    bool isListening() const;
    // Stops listening and drops every connection at once, handshaking ones included.
    void close();
    int connectionCount() const;

private:
    void takePendingConnections();

    QSslServer m_server;
    std::shared_ptr<const Router> m_router;
    ServerLimits m_limits;
};

} // namespace kestrine
