#include "network/http/HttpServer.h"

#include "network/http/HttpConnection.h"

#include "core/startup/Logging.h"

#include <QHostAddress>
#include <QSslSocket>
#include <QTimer>

#include <unistd.h>

namespace kestrine {

HttpServerHandle::HttpServerHandle(const QSslConfiguration &tls, std::shared_ptr<const Router> router,
                                   ServerLimits limits)
    : m_tls(tls), m_router(std::move(router)), m_limits(limits),
      m_listener([this](int descriptor, quint32 peer) { onAccepted(descriptor, peer); }, limits.acceptPause)
{
}

HttpServerHandle::~HttpServerHandle() { close(); }

void HttpServerHandle::listen(quint16 port) { m_listener.listen(port); }

quint16 HttpServerHandle::port() const { return m_listener.port(); }

bool HttpServerHandle::isListening() const { return m_listener.isListening(); }

void HttpServerHandle::close()
{
    m_listener.close();
    for (QSslSocket *socket : m_handshaking.findChildren<QSslSocket *>(Qt::FindDirectChildrenOnly)) {
        socket->abort();
        delete socket;
    }
    // Deleted later: close() may run inside one of these connections' own handlers.
    for (HttpConnection *connection : findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly)) {
        connection->abort();
        connection->setParent(nullptr);
        connection->deleteLater();
    }
}

int HttpServerHandle::connectionCount() const
{
    return static_cast<int>(findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly).size());
}

void HttpServerHandle::onAccepted(int descriptor, quint32 peerAddress)
{
    // Refused before any handshake: the excess costs a file handle for a moment and nothing else.
    if (m_open >= m_limits.maxConnections || m_openByAddress.value(peerAddress) >= m_limits.maxConnectionsPerAddress) {
        ::close(descriptor);
        loggers::server.fine(QStringLiteral("Refused a connection from %1: too many open")
                                 .arg(QHostAddress(peerAddress).toString()));
        return;
    }
    ++m_open;
    ++m_openByAddress[peerAddress];
    startHandshake(descriptor, peerAddress);
}

void HttpServerHandle::release(quint32 peerAddress)
{
    --m_open;
    auto it = m_openByAddress.find(peerAddress);
    if (it != m_openByAddress.end() && --*it <= 0)
        m_openByAddress.erase(it);
}

void HttpServerHandle::startHandshake(int descriptor, quint32 peerAddress)
{
    auto *socket = new QSslSocket(&m_handshaking);
    // The socket counts as open for as long as it exists, served or not.
    connect(socket, &QObject::destroyed, this, [this, peerAddress] { release(peerAddress); });
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(descriptor);
        delete socket;
        return;
    }
    socket->setSslConfiguration(m_tls);
    auto *deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    const auto failed = [socket] { socket->deleteLater(); };
    auto handshakeConnections = std::make_shared<QList<QMetaObject::Connection>>();
    *handshakeConnections << connect(socket, &QSslSocket::disconnected, socket, failed)
                          << connect(socket, &QSslSocket::errorOccurred, socket, failed);
    connect(socket, &QSslSocket::encrypted, this, [this, socket, deadline, handshakeConnections] {
        for (const auto &connection : *handshakeConnections)
            disconnect(connection);
        delete deadline;
        auto *connection = new HttpConnection(socket, m_router, m_limits, this);
        connect(connection, &HttpConnection::closed, connection, &QObject::deleteLater);
    });
    deadline->start(m_limits.handshakeTimeout);
    socket->startServerEncryption();
}

} // namespace kestrine
