/*
 * Converts between the stored network settings and the texts of the network settings dialog.
 * networkSettingsFields turns a SettingsState into editable texts, and readNetworkSettingsForm
 * reads them back onto a copy of the current state. The copy starts as `current`, so a field that
 * is refused leaves its stored value untouched while the other fields still apply. The two
 * functions round-trip: a group with a port is shown as "group:port" and is split at ':' again on
 * save.
 */
#include "ui/settings/NetworkSettingsForm.h"

#include "network/discovery/IpRange.h"

#include "core/desktop/FirewallPorts.h"
#include "core/prefs/PersistenceService.h"

#include <QStringList>

namespace kestrine {

namespace {

// Yields none both for zero and for any text that portFromText rejects, so the caller can choose a
// fallback.
std::optional<std::int64_t> nonZeroPort(const QString &text)
{
    const std::optional<int> port = portFromText(text.trimmed());
    if (!port || *port == 0)
        return std::nullopt;
    return *port;
}

} // namespace

NetworkSettingsFields networkSettingsFields(const SettingsState &s)
{
    NetworkSettingsFields texts;
    texts.port = QString::number(s.port);
    // The ':' suffix appears only when a multicast port is stored; with no port, the text is the
    // group alone.
    texts.multicast = s.multicastPort ? s.multicastGroup + QLatin1Char(':') + QString::number(*s.multicastPort)
                                      : s.multicastGroup;
    texts.ipRange = s.scanIpRange.value_or(QString());
    texts.multicastScan = s.multicastScan;
    texts.fullNetScan = s.fullNetScan;
    return texts;
}

bool isIpv4MulticastGroup(const QString &text)
{
    const std::optional<std::uint32_t> address = ipv4ToInt(text);
    // The top four bits must be 1110. If the first octet sits in the high byte, 239.x.x.x gives
    // 0xEF... >> 28 = 0xE and passes, while 240.x.x.x gives 0xF and fails.
    return address && (*address >> 28) == 0xE;
}

NetworkSettingsSave readNetworkSettingsForm(const NetworkSettingsFields &texts, const SettingsState &current)
{
    NetworkSettingsSave save;
    SettingsState &next = save.next;
    next = current;

    next.port = nonZeroPort(texts.port).value_or(kDefaultPort);

    const QStringList parts = texts.multicast.trimmed().split(QLatin1Char(':'));
    const QString group = parts[0].trimmed();
    if (isIpv4MulticastGroup(group)) {
        next.multicastGroup = group;
        next.multicastPort = parts.size() >= 2 ? nonZeroPort(parts[1]) : std::nullopt;
    } else {
        // next still holds current's group and port, because it was copied from current above.
        save.groupRefused = true;
    }

    next.multicastScan = texts.multicastScan;
    next.fullNetScan = texts.fullNetScan;

    const QString range = texts.ipRange.trimmed();
    // An empty field clears the range. A text that does not parse keeps the stored range and sets
    // the refusal flag.
    if (range.isEmpty())
        next.scanIpRange = std::nullopt;
    else if (parseIpRange(range))
        next.scanIpRange = range;
    else
        save.rangeRefused = true;
    return save;
}

} // namespace kestrine
