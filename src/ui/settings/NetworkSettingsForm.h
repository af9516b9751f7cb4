#pragma once

#include "core/records/Records.h"

#include <QString>

namespace kestrine {

// The network settings dialog's fields as the user sees and types them.
struct NetworkSettingsFields {
    QString port;
    QString multicast;  // "group" or "group:port"
    QString ipRange;
    bool multicastScan = true;
    bool fullNetScan = true;

    bool operator==(const NetworkSettingsFields &) const = default;
};

// The fields as the dialog opens on `settings`.
NetworkSettingsFields networkSettingsFields(const SettingsState &settings);

// What saving the dialog stores, and what it refused.
struct NetworkSettingsSave {
    // `current` with the dialog's values in place.
    SettingsState next;
    // The multicast field named no IPv4 multicast group: its group and port stay as they were.
    bool groupRefused = false;
    // The range field held a text that is no valid range: the range stays as it was.
    bool rangeRefused = false;
};

// Reads the fields for saving:
// - port: the trimmed text as a decimal 1..65535; anything else, 0 included, is 49283 (a port of
//   0 would bind a random port that no peer knows);
// - multicast: the trimmed text split at ":"; the group must be an IPv4 multicast address
//   (224.0.0.0/4), else the field is refused; the port after the first ":" is kept when it is a
//   decimal 1..65535, otherwise there is none and the multicast port follows the TCP port;
// - range: empty is none, else it must parse as a range.
NetworkSettingsSave readNetworkSettingsForm(const NetworkSettingsFields &texts, const SettingsState &current);

// A dotted quad in 224.0.0.0/4.
bool isIpv4MulticastGroup(const QString &text);

} // namespace kestrine
