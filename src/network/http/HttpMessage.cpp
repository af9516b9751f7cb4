/*
 * Helpers for reading a request's headers and query, and for building the responses that handlers
 * and the connection send. Every JSON response is serialized whole into the body with content type
 * application/json, and plain text is labelled UTF-8.
 */
#include "network/http/HttpMessage.h"

namespace kestrine {

// Linear scan where the first match wins; for example, header("Content-Type") finds a
// "content-type" entry. An absent header gives none, which is distinct from a present empty value.
std::optional<QByteArray> HttpRequest::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

std::optional<QString> queryValue(const HttpRequest &request, const QString &key)
{
    if (!request.query.hasQueryItem(key))
        return std::nullopt;
    // Checked with hasQueryItem first, so a key given without a value yields an empty string
    // rather than none. Values are fully decoded, and a repeated key gives its first value.
    return request.query.queryItemValue(key, QUrl::FullyDecoded);
}

static HttpResponse jsonOf(int status, const Json &body)
{
    return HttpResponse{status, QByteArrayLiteral("application/json"), QByteArray::fromStdString(dumpJson(body))};
}

// An empty JSON object, serialized as "{}".
HttpResponse jsonResponse(int status) { return jsonOf(status, Json::object()); }

HttpResponse jsonResponse(int status, const QString &message)
{
    return jsonOf(status, Json{{"message", message.toStdString()}});
}

HttpResponse jsonResponse(int status, const Json &map) { return jsonOf(status, map); }

HttpResponse plainTextResponse(int status, const QByteArray &text)
{
    return HttpResponse{status, QByteArrayLiteral("text/plain; charset=utf-8"), text};
}

HttpResponse genericServerError() { return plainTextResponse(500, QByteArrayLiteral("Internal Server Error")); }

} // namespace kestrine
