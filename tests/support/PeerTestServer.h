#pragma once

// A scripted HTTPS peer for client tests: it presents a chosen device identity, records every
// connection, byte and request it receives, and answers as the test says (or never).

#include "network/http/TlsConfig.h"

#include "core/records/RecordCodec.h"
#include "core/records/Uuid.h"

#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSslServer>
#include <QSslSocket>

#include <functional>
#include <memory>
#include <optional>

namespace kestrine::test {

struct SeenRequest {
    QByteArray method;
    QByteArray target; // path and query as sent
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    QString clientFingerprint; // of the certificate the client presented
};

// The raw bytes of an answer; keep-alive unless the test closes.
inline QByteArray httpAnswer(int status, const QByteArray &body = {}, const QByteArray &extraHeaders = {},
                             const QByteArray &contentType = "application/json")
{
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\ncontent-type: " + contentType +
           "\r\ncontent-length: " + QByteArray::number(body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
}

// The receiving device's answer to a pre-upload offer: the files at the positions in `accepted`
// (every file when empty) accepted, each with an upload token of its own, in session
// kAcceptedSession; the others left out, as a user who unticked them.
inline constexpr char kAcceptedSession[] = "abcdefabcdefabcdefabcdefabcdef12";
inline QByteArray acceptOffer(const SeenRequest &request, const QList<int> &accepted = {})
{
    const Json offer = parseJson(request.body.toStdString());
    Json files = Json::object();
    int index = 0;
    for (const auto &[id, file] : offer["files"].items()) {
        if (accepted.isEmpty() || accepted.contains(index))
            files[id] = newRandomId().toStdString();
        ++index;
    }
    return httpAnswer(200, QByteArray::fromStdString(dumpJson(Json{{"sessionId", kAcceptedSession}, {"files", files}})));
}

class PeerTestServer : public QObject {
public:
    // Answers 200 {} to everything until told otherwise; an empty answer means never answer.
    using Responder = std::function<QByteArray(const SeenRequest &)>;

    explicit PeerTestServer(const StoredSecurityContext &identity) : m_identity(identity)
    {
        respond = [](const SeenRequest &) { return httpAnswer(200, "{}"); };
    }
    ~PeerTestServer() override { close(); }

    quint16 listen(quint16 port = 0)
    {
        m_server = std::make_unique<QSslServer>();
        m_server->setSslConfiguration(serverTlsConfiguration(m_identity));
        QObject::connect(m_server.get(), &QSslServer::pendingConnectionAvailable, this, [this] { take(); });
        if (!m_server->listen(QHostAddress::LocalHost, port))
            return 0;
        return m_server->serverPort();
    }

    // Stops listening and drops every connection at once.
    void close()
    {
        if (m_server)
            m_server->close();
        for (const auto &socket : m_sockets) {
            if (socket)
                socket->abort();
        }
        m_sockets.clear();
    }

    // The requests received whose target starts with `prefix` (a path), in order.
    QList<SeenRequest> requestsTo(const QByteArray &prefix) const
    {
        QList<SeenRequest> seen;
        for (const SeenRequest &request : requests) {
            if (request.target.startsWith(prefix))
                seen << request;
        }
        return seen;
    }

    Responder respond;
    // The next request that arrives on a connection which already served one finds the
    // connection closed under it, unread: an idle bound that fired as the request came in.
    bool closeNextKeptAliveRequest = false;
    QList<SeenRequest> requests;
    int connections = 0;
    qint64 bytesReceived = 0;
    // Bytes of request bodies received so far, complete or not.
    qint64 bodyBytesReceived = 0;

private:
    struct Pending {
        QByteArray buffer;
        std::optional<SeenRequest> request;
        qint64 length = 0;
        int served = 0;
        // Closed under the client: what still arrives is never read.
        bool closing = false;
    };

    void take()
    {
        while (m_server->hasPendingConnections()) {
            auto *socket = static_cast<QSslSocket *>(m_server->nextPendingConnection());
            ++connections;
            m_sockets.append(socket);
            auto pending = std::make_shared<Pending>();
            QObject::connect(socket, &QSslSocket::readyRead, this, [this, socket, pending] { read(socket, *pending); });
            QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
            read(socket, *pending);
        }
    }

    void read(QSslSocket *socket, Pending &pending)
    {
        if (pending.closing)
            return;
        if (closeNextKeptAliveRequest && pending.served > 0 && socket->bytesAvailable() > 0) {
            closeNextKeptAliveRequest = false;
            pending.closing = true;
            socket->disconnectFromHost();
            return;
        }
        const QByteArray bytes = socket->readAll();
        bytesReceived += bytes.size();
        pending.buffer += bytes;
        for (;;) {
            if (!pending.request) {
                const qsizetype end = pending.buffer.indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                SeenRequest request;
                const QList<QByteArray> lines = pending.buffer.left(end).split('\n');
                const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                request.method = first.value(0);
                request.target = first.value(1);
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    const qsizetype colon = lines[i].indexOf(':');
                    if (colon > 0)
                        request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
                }
                request.clientFingerprint = fingerprintOf(socket->peerCertificate());
                pending.length = request.headers.value("content-length").toLongLong();
                pending.buffer.remove(0, end + 4);
                pending.request = request;
            }
            const qint64 take = std::min<qint64>(pending.length - pending.request->body.size(), pending.buffer.size());
            pending.request->body += pending.buffer.left(take);
            pending.buffer.remove(0, take);
            bodyBytesReceived += take;
            if (pending.request->body.size() < pending.length)
                return;
            requests.append(*pending.request);
            const QByteArray answer = respond(*pending.request);
            pending.request.reset();
            ++pending.served;
            if (!answer.isEmpty())
                socket->write(answer);
        }
    }

    StoredSecurityContext m_identity;
    std::unique_ptr<QSslServer> m_server;
    QList<QPointer<QSslSocket>> m_sockets;
};

} // namespace kestrine::test
