/*
 * Turns a firewall command's outcome into a translated message with an error flag. It also runs
 * that command and shows the result as a snackbar.
 */
#include "ui/settings/FirewallOutcomeText.h"

#include "ui/common/SnackbarHost.h"
#include "ui/common/UiContext.h"

#include "i18n/I18nProviders.h"

namespace kestrine {

// Only updated counts as success. failed carries the command's exit code, while dismissed and busy
// give no message.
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
    // Reached only for a value outside the listed kinds.
    return std::nullopt;
}

QCoro::Task<> updateFirewallRules(const UiContext &ui, std::function<bool()> isMounted, QString portText,
                                  QString multicastText)
{
    const FirewallOutcome outcome =
        co_await ui.container.read(desktopIntegrationProvider).addFirewallRules(portText, multicastText);
    // Checked after the await, because the dialog may close while the command runs.
    if (!isMounted())
        co_return;
    const std::optional<FirewallMessage> message = firewallOutcomeMessage(*currentTranslations(ui.container), outcome);
    if (!message)
        co_return;
    if (message->isError)
        ui.snackbars.showError(message->text);
    else
        ui.snackbars.showInfo(message->text);
}

} // namespace kestrine
