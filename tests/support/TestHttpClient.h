/*
 * Drives the server under test over raw TLS. connectTo sets up a QSslSocket with an optional
 * client certificate and no check of the server's certificate, then polls the event loop until the
 * handshake ends or the socket drops. requestText builds a request as plain bytes and write sends
 * it. readResponse parses the bytes gathered in buffer into a status, headers and a body sized by
 * content-length, and leaves any later bytes for the next call. fetch runs one connect, write and
 * read on a new client. All waiting goes through spinUntil, which needs a running
 * QCoreApplication.
 */
#pragma once

// A raw HTTPS client for server tests: it can present any certificate or none, bind a chosen
// loopback source address, and send bytes exactly as a test writes them.

#include "support/TestIdentity.h"

#include "network/http/TlsConfig.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QMap>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

#include <functional>
#include <optional>

namespace kestrine::test {

// Runs the event loop until the predicate holds or the time is up.
inline bool spinUntil(const std::function<bool()> &done, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    // The predicate is checked before the deadline, so one that already holds returns true even
    // with a zero timeout.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

struct ClientCertificate {
    QSslCertificate certificate;
    QSslKey key;
};

inline ClientCertificate clientCertificate(const StoredSecurityContext &identity)
{
    return {loadCertificate(identity), loadPrivateKey(identity)};
}

// The certificate a request presents, by the name a test table gives it: "own", "peer" or
// "stranger" (the identities of support/TestIdentity.h); any other name presents none.
inline std::optional<ClientCertificate> certificateOf(const QString &who)
{
    if (who == QLatin1String("own"))
        return clientCertificate(ownIdentity());
    if (who == QLatin1String("peer"))
        return clientCertificate(peerIdentity());
    if (who == QLatin1String("stranger"))
        return clientCertificate(strangerIdentity());
    return std::nullopt;
}

struct RawResponse {
    int status = 0;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    bool sawContinue = false;
};

class TestHttpClient {
public:
    bool connectTo(quint16 port, const std::optional<ClientCertificate> &identity = std::nullopt,
                   const QString &bindAddress = {})
    {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        // The server's certificate is never checked, so the handshake does not depend on which
        // identity the server holds.
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        if (identity) {
            config.setLocalCertificate(identity->certificate);
            config.setPrivateKey(identity->key);
        }
        socket.setSslConfiguration(config);
        if (!bindAddress.isEmpty())
            socket.bind(QHostAddress(bindAddress));
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        // A refused connection or a rejected handshake ends in UnconnectedState, so a failure
        // returns false without waiting out the 5 s.
        spinUntil([&] { return socket.isEncrypted() || socket.state() == QAbstractSocket::UnconnectedState; });
        return socket.isEncrypted();
    }

    void write(const QByteArray &bytes) { socket.write(bytes); }

    // The next final answer; a "100 Continue" before it is noted in sawContinue.
    std::optional<RawResponse> readResponse(int timeoutMs = 5000)
    {
        RawResponse response;
        for (;;) {
            // end stays -1 if the deadline passes or the peer closes before a whole head has
            // arrived; both cases return nullopt.
            qsizetype end = -1;
            if (!spinUntil(
                    [&] {
                        pull();
                        end = buffer.indexOf("\r\n\r\n");
                        return end >= 0 || socket.state() == QAbstractSocket::UnconnectedState;
                    },
                    timeoutMs) ||
                end < 0)
                return std::nullopt;
            // Splitting on '\n' leaves a '\r' at the end of each line, which the trimmed() calls
            // below remove.
            const QList<QByteArray> lines = buffer.left(end).split('\n');
            // The +4 also drops the blank line, so buffer then starts at the body or at the next
            // response.
            buffer.remove(0, end + 4);
            const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
            // The code is the second space-separated word: "HTTP/1.1 204 No Content" gives 204,
            // and a malformed line gives 0.
            response.status = statusLine.value(1).toInt();
            // The headers of an interim 100 response are dropped, so only the final answer's
            // headers are returned.
            response.headers.clear();
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                // Only the first colon splits a line, so a value may contain more colons; a line
                // with no name before a colon is skipped.
                if (colon > 0)
                    response.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            if (response.status != 100)
                break;
            response.sawContinue = true;
        }
        // A HEAD answer carries content-length but no body, so waiting for the body would only run
        // into the timeout.
        if (headOnly)
            return response;
        // A missing content-length gives 0, so the body is empty and nothing is awaited.
        const qsizetype length = response.headers.value("content-length").toLongLong();
        if (!spinUntil(
                [&] {
                    pull();
                    return buffer.size() >= length || socket.state() == QAbstractSocket::UnconnectedState;
                },
                timeoutMs) ||
            buffer.size() < length)
            return std::nullopt;
        // Only length bytes are taken; any extra bytes stay in buffer for the next response on
        // this connection.
        response.body = buffer.left(length);
        buffer.remove(0, length);
        return response;
    }

    bool waitForClosed(int timeoutMs = 5000)
    {
        return spinUntil(
            [&] {
                // Reading while waiting keeps the bytes received before the close, so a final
                // response can still be parsed from buffer.
                pull();
                return socket.state() == QAbstractSocket::UnconnectedState;
            },
            timeoutMs);
    }

    QSslSocket socket;
    QByteArray buffer;
    bool headOnly = false;

private:
    void pull() { buffer += socket.readAll(); }
};

inline QByteArray requestText(const QByteArray &method, const QByteArray &target, const QByteArray &body = {},
                              const QByteArray &extraHeaders = {})
{
    QByteArray text = method + ' ' + target + " HTTP/1.1\r\nhost: 127.0.0.1\r\n" + extraHeaders;
    // A POST always gets a content-length, even 0, so the server does not wait for a body; other
    // methods get one only when they have a body.
    if (!body.isEmpty() || method == "POST")
        text += "content-length: " + QByteArray::number(body.size()) + "\r\n";
    return text + "\r\n" + body;
}

// One request on a new connection, from `bindAddress` when one is given.
inline std::optional<RawResponse> fetch(quint16 port, const QByteArray &method, const QByteArray &target,
                                        const QByteArray &body = {},
                                        const std::optional<ClientCertificate> &identity = std::nullopt,
                                        const QString &bindAddress = {})
{
    TestHttpClient client;
    if (!client.connectTo(port, identity, bindAddress))
        return std::nullopt;
    // Set before the read so that readResponse returns after the head.
    client.headOnly = method == "HEAD";
    client.write(requestText(method, target, body));
    // Generous: a crowded machine runs these under the sanitizers.
    return client.readResponse(8000);
}

} // namespace kestrine::test
