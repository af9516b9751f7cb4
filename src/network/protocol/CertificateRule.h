#pragma once

#include "network/http/HttpMessage.h"

#include "core/records/Records.h"

#include <optional>

namespace kestrine {

// The text of the 403 that refuses a request whose client certificate is not the named device's.
inline const QString kCertificateMismatchMessage = QStringLiteral("Client certificate does not match");

// True only when the client presented a certificate and its fingerprint is exactly `expected`.
// No certificate never matches, and neither does an empty expected fingerprint.
bool clientCertificateMatches(const HttpRequest &request, const QString &expected);

// None when the rule lets the request through, else the 403 answer to give.
std::optional<HttpResponse> refuseUnlessCertificateOf(const HttpRequest &request, const QString &expected);

// For requests that name a paired device: 401 "Unpaired devices" when no paired record was found,
// else the certificate refusal when the caller does not present that record's certificate.
std::optional<HttpResponse> refuseUnlessPairedCaller(const HttpRequest &request,
                                                     const std::optional<FavoriteDevice> &record);

// 40 lower-case hex digits: the only form a fingerprint from a peer may take.
bool isWellFormedFingerprint(const QString &text);

} // namespace kestrine
