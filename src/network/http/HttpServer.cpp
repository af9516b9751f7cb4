#include "network/http/HttpServer.h"

#include "network/http/HttpConnection.h"

#include <QSslSocket>

namespace kestrine {

HttpServerHandle::HttpServerHandle(const QSslConfiguration &tls, std::shared_ptr<const Router> router,
                                   ServerLimits limits)
    : m_router(std::move(router)), m_limits(limits)
{
    m_server.setSslConfiguration(tls);
    m_server.setHandshakeTimeout(static_cast<int>(m_limits.handshakeTimeout.count()));
    connect(&m_server, &QSslServer::pendingConnectionAvailable, this, &HttpServerHandle::takePendingConnections);
}

HttpServerHandle::~HttpServerHandle() { close(); }

void HttpServerHandle::listen(quint16 port)
{
    if (!m_server.listen(QHostAddress::AnyIPv4, port))
        throw ServerBindError(m_server.errorString().toStdString());
}

quint16 HttpServerHandle::port() const { return m_server.serverPort(); }

bool HttpServerHandle::isListening() const { return m_server.isListening(); }

void HttpServerHandle::close()
{
    m_server.close();
    // Sockets still in their handshake belong to the QSslServer until they are handed out.
    for (QSslSocket *socket : m_server.findChildren<QSslSocket *>())
        socket->abort();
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

void HttpServerHandle::takePendingConnections()
{
    while (QTcpSocket *pending = m_server.nextPendingConnection()) {
        auto *socket = qobject_cast<QSslSocket *>(pending);
        if (!socket) {
            pending->abort();
            pending->deleteLater();
            continue;
        }
        auto *connection = new HttpConnection(socket, m_router, m_limits, this);
        connect(connection, &HttpConnection::closed, connection, &QObject::deleteLater);
    }
}

} // namespace kestrine
