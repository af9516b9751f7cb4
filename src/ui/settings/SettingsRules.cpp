/*
 * Pure decision rules for settings dialogs; for example, entered " Desk " with current "Desk"
 * gives none while the server runs and "Desk" when it does not.
 */
#include "ui/settings/SettingsRules.h"

namespace kestrine {

std::optional<QString> deviceNameToApply(const std::optional<QString> &entered, const QString &current,
                                         bool serverRunning)
{
    if (!entered)
        return std::nullopt;
    const QString name = entered->trimmed();
    if (name.isEmpty() || (name == current && serverRunning))
        return std::nullopt;
    return name;
}

bool showsTranslationNotice(bool firstRun, bool desktop, const QString &reviewedMarker)
{
    return firstRun && desktop && reviewedMarker.isEmpty();
}

} // namespace kestrine
