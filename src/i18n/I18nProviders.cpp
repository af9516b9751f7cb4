#include "I18nProviders.h"

namespace kestrine {

const Provider<LocaleSettings> localeSettingsProvider{
    "localeSettingsProvider", [](Container &) {
        // The instance outlives every container: start-up uses it before the container exists.
        return std::shared_ptr<LocaleSettings>(&LocaleSettings::instance(), [](LocaleSettings *) {});
    }};

std::shared_ptr<const Translations> currentTranslations(Container &container)
{
    return container.read(localeSettingsProvider).currentTranslations();
}

} // namespace kestrine
