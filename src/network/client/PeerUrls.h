#pragma once

#include "core/records/Enums.h"
#include "core/records/Records.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <stdexcept>
#include <utility>

namespace kestrine {

// A peer URL that must not be built: a bad address, a port outside 1..65535 (Qt would quietly
// use 443) or an id that is not one. The text names the problem, never the value's secret part.
class PeerUrlError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Query entries in the order they are sent; values are percent-encoded when the URL is built.
using PeerQuery = QList<std::pair<QString, QString>>;

// "https://<ip>:<port>/qorvex/remote/<route>", then the query when one is given. Throws PeerUrlError.
QUrl buildPeerUrl(ApiRoute route, const QString &ip, std::int64_t port, const PeerQuery &query = {});
// The device's URL for the route, with the query appended. Throws PeerUrlError.
QUrl buildDeviceUrl(ApiRoute route, const Device &device, const PeerQuery &query = {});

// Returns an id or token received from a peer (32 hex digits) so it can go into a URL; throws
// PeerUrlError naming `what` otherwise.
QString checkedPeerId(const QString &value, const char *what);

} // namespace kestrine
