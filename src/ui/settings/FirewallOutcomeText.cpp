#include "ui/settings/FirewallOutcomeText.h"

namespace kestrine {

std::optional<FirewallMessage> firewallOutcomeMessage(const Translations &texts, const FirewallOutcome &outcome)
{
    const auto firewall = texts.networkSettings().firewall();
    switch (outcome.kind) {
    case FirewallOutcome::Kind::updated:
        return FirewallMessage{firewall.updated(), false};
    case FirewallOutcome::Kind::notAvailable:
        return FirewallMessage{firewall.notAvailable(), true};
    case FirewallOutcome::Kind::noElevation:
        return FirewallMessage{firewall.noElevation(), true};
    case FirewallOutcome::Kind::notAuthorized:
        return FirewallMessage{firewall.notAuthorized(), true};
    case FirewallOutcome::Kind::failed:
        return FirewallMessage{firewall.failed(outcome.exitCode), true};
    case FirewallOutcome::Kind::invalidPort:
        return FirewallMessage{firewall.invalidPort(), true};
    case FirewallOutcome::Kind::dismissed:
    case FirewallOutcome::Kind::busy:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace kestrine
