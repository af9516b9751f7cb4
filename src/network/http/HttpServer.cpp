/*
 * Accepts TCP connections through the listener, admits each one only while the total and
 * per-address open counts stay under the limits, and runs its TLS handshake under a deadline.
 * Streams still in their handshake are children of m_handshaking. When a stream reaches encrypted,
 * it becomes an HttpConnection parented to this object, carrying the peer's address and
 * certificate fingerprint and serving requests through the shared router. Each admitted stream
 * adds one to m_open and to its address's count, and its destroyed signal takes them off again
 * through release(), so the counts follow the stream's lifetime rather than the serving phase.
 */
#include "network/http/HttpServer.h"

#include "network/http/HttpConnection.h"
#include "network/http/TlsContext.h"
#include "network/http/TlsStream.h"

#include "core/startup/Logging.h"

#include <QHostAddress>
#include <QTimer>

#include <unistd.h>

namespace kestrine {

// The TLS context is built before anything can be accepted, so an identity that cannot be loaded
// makes the constructor throw. The listener's callback captures this object and reads the limits
// and counts, which are declared before m_listener.
HttpServerHandle::HttpServerHandle(const StoredSecurityContext &identity, std::shared_ptr<const Router> router,
                                   ServerLimits limits)
    : m_tls(TlsContext::make(identity, TlsContext::Role::server)), m_router(std::move(router)), m_limits(limits),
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
    // Deleting a handshaking stream emits destroyed, whose handler calls release(), so these
    // connections leave the counts at once.
    for (TlsStream *stream : m_handshaking.findChildren<TlsStream *>(Qt::FindDirectChildrenOnly))
        delete stream;
    // Deleted later: close() may run inside one of these connections' own handlers.
    for (HttpConnection *connection : findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly)) {
        // Detached so that connectionCount() stops counting it straight away, and so that it is
        // not destroyed together with this object before deleteLater runs.
        connection->abort();
        connection->setParent(nullptr);
        connection->deleteLater();
    }
}

int HttpServerHandle::connectionCount() const
{
    // Handshaking streams are children of m_handshaking, not of this object, so only served
    // connections are counted here.
    return static_cast<int>(findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly).size());
}

// Example: with maxConnectionsPerAddress at 32 and 32 already open from one address, the 33rd is
// closed here and never reaches TLS. A new address reads 0 from value() without adding a hash
// entry.
void HttpServerHandle::onAccepted(int descriptor, quint32 peerAddress)
{
    // Refused before any handshake: the excess costs a file handle for a moment and nothing else.
    if (m_open >= m_limits.maxConnections || m_openByAddress.value(peerAddress) >= m_limits.maxConnectionsPerAddress) {
        ::close(descriptor);
        loggers::server.fine(QStringLiteral("Refused a connection from %1: too many open")
                                 .arg(QHostAddress(peerAddress).toString()));
        return;
    }
    // Paired with release(), which the stream's destroyed signal triggers, so every admitted
    // descriptor is counted exactly as long as its stream lives.
    ++m_open;
    ++m_openByAddress[peerAddress];
    startHandshake(descriptor, peerAddress);
}

// Removes the address entry once its count reaches zero, so the hash holds only addresses that
// still have something open.
void HttpServerHandle::release(quint32 peerAddress)
{
    --m_open;
    auto it = m_openByAddress.find(peerAddress);
    if (it != m_openByAddress.end() && --*it <= 0)
        m_openByAddress.erase(it);
}

void HttpServerHandle::startHandshake(int descriptor, quint32 peerAddress)
{
    // The handshake itself is queued by accept(), so the connections below are in place before any
    // signal can fire.
    TlsStream *stream = TlsStream::accept(descriptor, m_tls, &m_handshaking);
    // The connection counts as open for as long as its stream exists, served or not.
    connect(stream, &QObject::destroyed, this, [this, peerAddress] { release(peerAddress); });
    // Parented to the stream, so the timer dies with a stream that closes or fails first.
    auto *deadline = new QTimer(stream);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, stream, [stream] {
        stream->abort();
        stream->deleteLater();
    });
    // A close during the handshake deletes the stream. The connection is kept so it can be undone
    // once the stream is handed on, because the HttpConnection then decides its end.
    const auto handshakeFailed = connect(stream, &TlsStream::closed, stream, &QObject::deleteLater);
    connect(stream, &TlsStream::encrypted, this, [this, stream, deadline, handshakeFailed, peerAddress] {
        disconnect(handshakeFailed);
        // Deleting the timer stops it, so a connection that is being served is not aborted when
        // handshakeTimeout passes.
        delete deadline;
        const QString fingerprint = stream->peerFingerprint();
        ConnectionPeer peer{QHostAddress(peerAddress).toString(),
                            fingerprint.isEmpty() ? std::nullopt : std::optional<QString>(fingerprint)};
        auto *connection = new HttpConnection(stream, std::move(peer), m_router, m_limits, this);
        connect(connection, &HttpConnection::closed, connection, &QObject::deleteLater);
    });
    deadline->start(m_limits.handshakeTimeout);
}

} // namespace kestrine
