/*
 * Defines the single LocaleSettings provider and a shortcut that reads the current translations,
 * making the settings on first use.
 */
#include "I18nProviders.h"

namespace kestrine {

const Provider<LocaleSettings> localeSettingsProvider{
    "localeSettingsProvider", [](Container &) { return std::make_shared<LocaleSettings>(); }};

std::shared_ptr<const Translations> currentTranslations(Container &container)
{
    return container.read(localeSettingsProvider).currentTranslations();
}

} // namespace kestrine
