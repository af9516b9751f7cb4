#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace kestrine {

// Hello and pair are refused unless the sender speaks this program's protocol family.
inline bool isCompatibleVersion(const QString &version) { return version.startsWith(QLatin1Char('K')); }

// A port a peer says it listens on, or `fallback` when it gave none or one no request could reach
// (Qt would quietly send to 443 instead).
inline std::int64_t acceptedPeerPort(const std::optional<std::int64_t> &port, std::int64_t fallback)
{
    return port && *port >= 1 && *port <= 65535 ? *port : fallback;
}

} // namespace kestrine
