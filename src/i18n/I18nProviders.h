#pragma once

#include "LocaleSettings.h"

#include "core/state/Container.h"

namespace kestrine {

// The program's LocaleSettings (its one instance); a test overrides it with its own.
extern const Provider<LocaleSettings> localeSettingsProvider;

// The tree every C++ reader uses: the current locale's, English while it is not loaded.
std::shared_ptr<const Translations> currentTranslations(Container &container);

} // namespace kestrine
