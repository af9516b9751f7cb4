#pragma once

#include "core/desktop/DesktopIntegration.h"
#include "i18n/Translations.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace kestrine {

struct UiContext;

// What the network settings dialog tells the user after the firewall command: a success or an
// error text, or none when there is nothing to say (the password dialog was dismissed, or an
// earlier request still runs).
struct FirewallMessage {
    QString text;
    bool isError = false;

    bool operator==(const FirewallMessage &) const = default;
};

std::optional<FirewallMessage> firewallOutcomeMessage(const Translations &texts, const FirewallOutcome &outcome);

// The network settings dialog's "Update Firewall Rules": opens the ports of the texts as typed
// (nothing is saved, the dialog stays open), then shows how that ended as a snackbar while
// `isMounted` still answers true. Never throws.
QCoro::Task<> updateFirewallRules(const UiContext &ui, std::function<bool()> isMounted, QString portText,
                                  QString multicastText);

} // namespace kestrine
