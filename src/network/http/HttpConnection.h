#pragma once

#include "network/http/HttpMessage.h"
#include "network/http/Router.h"
#include "network/http/ServerLimits.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <memory>

namespace kestrine {

class ByteStream;
class RequestParser;

// Who is on the other end of a connection, as its handshake settled it.
struct ConnectionPeer {
    QString ip;
    // None when the client presented no certificate.
    std::optional<QString> fingerprint;
};

// One accepted connection: parses requests one at a time, streams each body to its handler and
// writes the answers. Keep-alive unless the client or an unread body says otherwise.
class HttpConnection : public QObject {
    Q_OBJECT
public:
    // Takes the stream as its child.
    HttpConnection(ByteStream *stream, ConnectionPeer peer, std::shared_ptr<const Router> router,
                   const ServerLimits &limits, QObject *parent = nullptr);
    ~HttpConnection() override;

    // Drops the connection at once; a handler still running finds its body failed.
    void abort();

signals:
    void closed();

private:
    friend class RequestParser;
    enum class Phase { header, body, awaitingAnswer, draining, closing };
    // What the connection is waiting for from the client, each with its own bound.
    enum class Wait { none, idle, header, body };

    void process();
    void feedParser();
    void onHeaderDone();
    void onMessageDone();
    bool acceptBody(QByteArrayView piece);

    // From the handler's coroutine; ignored when the request was answered otherwise meanwhile.
    void respond(std::uint64_t serial, const HttpResponse &response);
    void refuse(const HttpResponse &response);
    void answer(const HttpResponse &response);
    void writeResponse(const HttpResponse &response, bool keepAlive);
    void startNextRequest();
    void startDrain();
    void closeGracefully();
    void onDisconnected();
    void scheduleProcess();
    void waitFor(Wait wait);
    void onWaitExpired();

    static QCoro::Task<> serve(QPointer<HttpConnection> connection, std::uint64_t serial,
                               std::shared_ptr<const Router> router, const Route &route, HttpRequest request);

    ByteStream *m_socket;
    std::shared_ptr<const Router> m_router;
    QString m_remoteIp;
    std::optional<QString> m_clientFingerprint;
    ServerLimits m_limits;
    std::unique_ptr<RequestParser> m_parser;
    Phase m_phase = Phase::header;
    QByteArray m_inbuf;
    bool m_needMore = false;
    bool m_processQueued = false;
    bool m_inProcess = false;
    bool m_parserFailed = false;
    bool m_closedEmitted = false;

    // The request being served.
    std::uint64_t m_serial = 0;
    std::shared_ptr<RequestBody> m_body;
    std::shared_ptr<CancelToken> m_connectionClosed;
    std::uint64_t m_bodyLimit = 0;
    std::uint64_t m_bodyBytes = 0;
    bool m_isHead = false;
    bool m_expectsContinue = false;

    qint64 m_drainedBytes = 0;
    QTimer m_drainTimer;

    Wait m_wait = Wait::none;
    QTimer m_waitTimer;
    // The body's progress in the current window, what the window must bring, and whether the
    // server itself held the sender back during it (a handler slower than the client).
    qint64 m_windowBytes = 0;
    qint64 m_windowRequired = 0;
    bool m_windowHeld = false;
};

} // namespace kestrine
