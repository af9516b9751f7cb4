/*
 * Turns a request's streamed body into text, then into a JSON object. The charset comes from the
 * content-type header and the whole body, up to a byte limit, is awaited. The bytes are then
 * decoded strictly and parsed. Decoding problems throw, while parse failures and non-object JSON
 * become none.
 */
#include "network/http/BodyReading.h"

#include <QStringDecoder>

#include <stdexcept>

namespace kestrine {

// Takes the first parameter named "charset" in any case and strips its quotes. For example,
// `text/plain; Charset="ISO-8859-1"` yields ISO-8859-1. With no such parameter, or no header at
// all, the result is utf-8.
static QByteArray charsetOf(const HttpRequest &request)
{
    const QByteArray contentType = request.header("content-type").value_or(QByteArray());
    for (const QByteArray &parameter : contentType.split(';')) {
        const QByteArray trimmed = parameter.trimmed();
        if (trimmed.toLower().startsWith("charset="))
            return trimmed.mid(8).trimmed().replace('"', "");
    }
    return QByteArrayLiteral("utf-8");
}

QCoro::Task<QString> readBodyText(const HttpRequest &request, qint64 limit)
{
    const QByteArray charset = charsetOf(request);
    const QByteArray bytes = co_await request.body->readAll(limit);
    // The charset name goes to Qt as is, so a name Qt does not know leaves the decoder invalid and
    // is rejected on the next line.
    QStringDecoder decoder(charset.constData(), QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        throw std::runtime_error("unsupported request charset");
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw std::runtime_error("request body is not valid text in its charset");
    co_return text;
}

QCoro::Task<std::optional<Json>> readJsonObject(const HttpRequest &request)
{
    const QString text = co_await readBodyText(request);
    try {
        // Only JSON objects count, so a valid array or number also yields none, just as malformed
        // JSON does.
        Json json = parseJson(text.toStdString());
        if (!json.is_object())
            co_return std::nullopt;
        co_return json;
    } catch (const CodecError &) {
        co_return std::nullopt;
    }
}

} // namespace kestrine
