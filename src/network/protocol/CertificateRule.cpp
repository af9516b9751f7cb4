/*
 * Decides whether a request may go on by comparing the fingerprint of its client certificate with
 * the one expected. A mismatch answers 403, and when no paired record exists the answer is 401
 * before any certificate check.
 */
#include "network/protocol/CertificateRule.h"

namespace kestrine {

bool clientCertificateMatches(const HttpRequest &request, const QString &expected)
{
    const std::optional<QString> &presented = clientFingerprintOf(request);
    return presented && !expected.isEmpty() && !presented->isEmpty() && *presented == expected;
}

std::optional<HttpResponse> refuseUnlessCertificateOf(const HttpRequest &request, const QString &expected)
{
    if (clientCertificateMatches(request, expected))
        return std::nullopt;
    return jsonResponse(403, kCertificateMismatchMessage);
}

bool isWellFormedFingerprint(const QString &text)
{
    if (text.size() != 40)
        return false;
    for (const QChar c : text) {
        // Case matters: a 40-character fingerprint with any upper-case A to F fails, as does one
        // with separators.
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

std::optional<HttpResponse> refuseUnlessPairedCaller(const HttpRequest &request,
                                                     const std::optional<FavoriteDevice> &record)
{
    // Checked before the certificate, so an unknown or unpaired pairId answers 401 whatever
    // certificate the caller shows.
    if (!record)
        return jsonResponse(401, QStringLiteral("Unpaired devices"));
    return refuseUnlessCertificateOf(request, record->fingerprint);
}

} // namespace kestrine
