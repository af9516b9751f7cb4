/*
 * Reads the firewall ports from the texts typed in the network settings, falling back to the
 * default port for TCP and to the TCP port for UDP.
 */
#include "core/desktop/FirewallPorts.h"

#include <QStringList>

#include <algorithm>

namespace kestrine {

std::optional<int> portFromText(const QString &text)
{
    // Decimal digits only: toInt alone would also take "+80" and " 80".
    const bool digitsOnly = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    bool ok = false;
    // toInt is reached only for digit runs; a run too long for int sets ok to false and is
    // refused.
    const int value = digitsOnly ? text.toInt(&ok) : 0;
    if (!ok || value > 65535)
        return std::nullopt;
    return value;
}

FirewallPorts firewallPorts(const QString &portText, const QString &multicastText)
{
    FirewallPorts ports;
    ports.tcp = portFromText(portText.trimmed()).value_or(static_cast<int>(kDefaultPort));
    const QStringList parts = multicastText.trimmed().split(QLatin1Char(':'));
    // Example: "group:5000" gives UDP 5000, "a:b:c" reads "b", and a text without ":" or with a
    // bad port gives the TCP port.
    ports.udp = parts.size() >= 2 ? portFromText(parts[1]).value_or(ports.tcp) : ports.tcp;
    return ports;
}

} // namespace kestrine
