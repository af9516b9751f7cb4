#pragma once

#include "network/http/HttpMessage.h"
#include "network/http/ServerLimits.h"

#include "core/records/Codecs.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace kestrine {

// The body as text, in the charset its content type names (UTF-8 when none). Malformed bytes or
// an unknown charset throw: the request then gets the generic 500, as for any unreadable body.
QCoro::Task<QString> readBodyText(const HttpRequest &request, qint64 limit = kJsonBodyLimit);

// The body as a JSON object, or none when it is not one.
QCoro::Task<std::optional<Json>> readJsonObject(const HttpRequest &request);

// The body decoded as a record, or none when it is not a JSON object that decodes as one; the
// handler answers that with 400 "Request body malformed".
template <class R> QCoro::Task<std::optional<R>> readRecordBody(const HttpRequest &request)
{
    const std::optional<Json> json = co_await readJsonObject(request);
    if (!json)
        co_return std::nullopt;
    try {
        co_return fromMap<R>(*json);
    } catch (const CodecError &) {
        co_return std::nullopt;
    }
}

} // namespace kestrine
