/*
 * Reads a peer answer's body as a JSON object and turns a failed answer into a readable message.
 */
#include "network/client/PeerResponse.h"

namespace kestrine {

std::optional<nlohmann::ordered_json> PeerResponse::jsonObject() const
{
    // Exceptions are off, so a malformed body yields a discarded value instead of throwing.
    auto json = nlohmann::ordered_json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    return json;
}

QString describeHttpError(const PeerResponse &response)
{
    if (response.failure != PeerFailure::httpStatus)
        return response.errorText;
    // A body that is not JSON, or has no string "message", is shown as is; status 404 with
    // {"message":"gone"} gives "[404] gone".
    QString message = QString::fromUtf8(response.body);
    if (const auto json = response.jsonObject()) {
        const auto it = json->find("message");
        if (it != json->end() && it->is_string())
            message = QString::fromStdString(it->get<std::string>());
    }
    return QStringLiteral("[%1] %2").arg(response.status).arg(message);
}

} // namespace kestrine
