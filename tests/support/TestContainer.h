#pragma once

// The one way a test, a fixture or the headless node builds the container of a device: its
// preferences in a file of its own, the facts of the device, and the identity and timings it is
// given. Fixtures add their fakes on top.

#include "core/identity/SecurityProvider.h"
#include "core/prefs/PersistenceService.h"
#include "core/prefs/PreferencesStore.h"
#include "core/records/DeviceInfo.h"
#include "core/state/Container.h"
#include "core/state/CoreProviders.h"
#include "core/state/Timings.h"

#include <memory>
#include <optional>

namespace kestrine::test {

struct DeviceSetup {
    // Stored in the preferences before they are opened, as an earlier run would have left it.
    std::optional<QString> galleryPath;
    DeviceInfo device{DeviceType::linux, QStringLiteral("Linux"), 1};
    // None: read from the preferences and the key protection on first use, as the program does.
    std::optional<StoredSecurityContext> identity;
    // None: the real durations.
    std::shared_ptr<Timings> timings;
};

// Supplies `container` with persistence over the preferences file at `preferencesPath` and the
// rest of `setup`; returns the persistence.
inline std::shared_ptr<PersistenceService> setUpContainer(Container &container, const QString &preferencesPath,
                                                          const DeviceSetup &setup = {})
{
    if (setup.galleryPath)
        PreferencesStore::open(preferencesPath).setString(settings::galleryPath.key, *setup.galleryPath);
    auto persistence = std::make_shared<PersistenceService>(PreferencesStore::open(preferencesPath));
    container.overrideWith(persistenceProvider, persistence);
    container.overrideWith(deviceRawInfoProvider, std::make_shared<DeviceInfo>(setup.device));
    if (setup.identity)
        container.overrideWith(securityProvider, std::make_shared<SecurityNotifier>(container, *setup.identity));
    if (setup.timings)
        container.overrideWith(timingsProvider, setup.timings);
    return persistence;
}

} // namespace kestrine::test
