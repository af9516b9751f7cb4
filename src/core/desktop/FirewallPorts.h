#pragma once

#include "core/prefs/PersistenceService.h"

#include <QString>

#include <optional>

namespace kestrine {

// The ports the firewall rules open, read from the network settings dialog's texts as typed.
struct FirewallPorts {
    int tcp = static_cast<int>(kDefaultPort);
    int udp = static_cast<int>(kDefaultPort);

    bool operator==(const FirewallPorts &) const = default;
};

// A port typed by the user: decimal digits only (no sign, no blank), 0..65535; none otherwise.
std::optional<int> portFromText(const QString &text);

// TCP: the trimmed port text as a decimal 0..65535, else 49283. UDP: the part after the first ":"
// of the trimmed multicast text, read the same way, else the TCP port.
FirewallPorts firewallPorts(const QString &portText, const QString &multicastText);

} // namespace kestrine
