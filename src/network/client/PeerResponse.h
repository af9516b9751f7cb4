#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace kestrine {

// How a peer request ended. The kinds are kept apart because callers react differently: an error
// answer carries the peer's verdict, a connection failure means the peer may be gone (or is not
// the device we meant), anything else is our side giving up.
enum class PeerFailure {
    none,       // a 2xx answer
    httpStatus, // any other status; status and body are the peer's
    connection, // refused, unreachable, closed, TLS failure or a certificate that is not the expected one
    client,     // time-out, cancellation, an answer too large, or another failure of the client
};

struct PeerResponse {
    PeerFailure failure = PeerFailure::client;
    int status = 0; // 0 when no answer arrived
    QByteArray body;
    // The failure's own text for connection and client failures; never holds a URL.
    QString errorText;
    // Fingerprint of the certificate the answering server presented; empty when none was seen.
    QString peerFingerprint;

    bool ok() const { return failure == PeerFailure::none; }
    // The body when it is a JSON object, else none.
    std::optional<nlohmann::ordered_json> jsonObject() const;
};

// "[<status>] <message>" for an error answer, message being the body's "message" text when the
// body is a JSON object holding one, else the body; the failure's own text otherwise.
QString describeHttpError(const PeerResponse &response);

} // namespace kestrine
