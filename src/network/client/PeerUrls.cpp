#include "network/client/PeerUrls.h"

#include "network/protocol/ApiRoutes.h"

#include "core/records/Uuid.h"

#include <QHostAddress>
#include <QUrlQuery>

namespace kestrine {

QUrl buildPeerUrl(ApiRoute route, const QString &ip, std::int64_t port, const PeerQuery &query)
{
    // Only dotted IPv4 text: anything else could name a host or smuggle a path into the URL.
    QHostAddress address;
    if (!address.setAddress(ip) || address.protocol() != QAbstractSocket::IPv4Protocol ||
        address.toString() != ip)
        throw PeerUrlError("peer address is not an IPv4 address");
    if (port < 1 || port > 65535)
        throw PeerUrlError("peer port is outside 1..65535");
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(ip);
    url.setPort(static_cast<int>(port));
    url.setPath(apiPath(route));
    if (query.isEmpty())
        return url;
    QUrlQuery urlQuery;
    QStringList encoded;
    // QUrlQuery leaves "&", "=", "+" and "#" of a value alone in some modes; encode each value
    // ourselves so a value can never become two keys or a fragment.
    for (const auto &[key, value] : query)
        encoded << QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value));
    urlQuery.setQuery(encoded.join(QLatin1Char('&')));
    url.setQuery(urlQuery);
    return url;
}

QUrl buildDeviceUrl(ApiRoute route, const Device &device, const PeerQuery &query)
{
    return buildPeerUrl(route, device.ip, device.port, query);
}

QString checkedPeerId(const QString &value, const char *what)
{
    if (!isWellFormedId(value))
        throw PeerUrlError(std::string(what) + " is not a well-formed id");
    return value;
}

} // namespace kestrine
