#pragma once

#include "network/http/RequestBody.h"

#include "core/state/Handles.h"
#include "core/records/RecordCodec.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include <memory>
#include <optional>

namespace kestrine {

// One request as a handler sees it. The body is not in here: it arrives through `body` while the
// handler runs, so a large upload never sits whole in memory.
struct HttpRequest {
    QByteArray method;
    QString path;
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QString remoteIp;
    // None when the client presented no certificate; none never equals any fingerprint.
    std::optional<QString> clientFingerprint;
    std::shared_ptr<RequestBody> body;
    // Cancelled when the client's connection goes away (or the server stops) before the answer:
    // a handler that waits for a person learns that nobody is left to hear the verdict.
    std::shared_ptr<CancelToken> connectionClosed = std::make_shared<CancelToken>();

    // The first header of that name, compared without regard to case.
    std::optional<QByteArray> header(QByteArrayView name) const;
};

struct HttpResponse {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
};

// The caller's IPv4 address in dotted form.
inline const QString &remoteIpOf(const HttpRequest &request) { return request.remoteIp; }
// Lower-case hex SHA-1 of the client certificate's DER form, or none without a certificate.
inline const std::optional<QString> &clientFingerprintOf(const HttpRequest &request)
{
    return request.clientFingerprint;
}

// The decoded value of a query key, or none when the key is absent.
std::optional<QString> queryValue(const HttpRequest &request, const QString &key);

// Every handler answers through one of these: "application/json" with {"message": …}, the given
// map, or {}.
HttpResponse jsonResponse(int status);
HttpResponse jsonResponse(int status, const QString &message);
HttpResponse jsonResponse(int status, const Json &map);

// What the server itself answers when a handler fails; deliberately says nothing about why.
HttpResponse genericServerError();
HttpResponse plainTextResponse(int status, const QByteArray &text);

} // namespace kestrine
