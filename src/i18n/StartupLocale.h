#pragma once

#include "LocaleSettings.h"

#include "core/prefs/PersistenceService.h"

namespace kestrine {

// Fills the locale steps of initPersistence: the stored tag when there is one, else the device
// locale. The hooks cannot wait, so each starts its load and makes the locale current once it is
// read; a failure is logged and the program stays in English.
void installLocaleHooks(PersistenceHooks &hooks, LocaleSettings &settings);

} // namespace kestrine
