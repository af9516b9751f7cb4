#pragma once

#include "core/desktop/DesktopIntegration.h"
#include "i18n/Translations.h"

#include <QString>

#include <optional>

namespace kestrine {

// What the network settings dialog tells the user after the firewall command: a success or an
// error text, or none when there is nothing to say (the password dialog was dismissed, or an
// earlier request still runs).
struct FirewallMessage {
    QString text;
    bool isError = false;

    bool operator==(const FirewallMessage &) const = default;
};

std::optional<FirewallMessage> firewallOutcomeMessage(const Translations &texts, const FirewallOutcome &outcome);

} // namespace kestrine
