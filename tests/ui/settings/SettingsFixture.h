#pragma once

// A settings page's surroundings: the UI fixture's container with a recording desktop and short
// waits for the notice and the multicast restart.

#include "support/FakeDesktopIntegration.h"
#include "support/UiFixture.h"

#include "core/desktop/DesktopIntegration.h"
#include "core/state/CoreProviders.h"
#include "core/state/Timings.h"

#include <memory>

namespace kestrine::test {

struct SettingsFixture : UiFixture {
    std::shared_ptr<FakeDesktopIntegration> desktop = std::make_shared<FakeDesktopIntegration>();

    SettingsFixture()
    {
        container.overrideWith(desktopIntegrationProvider, std::static_pointer_cast<DesktopIntegration>(desktop));
        Timings &timings = container.read(timingsProvider);
        timings.translationNoticeDelay = std::chrono::milliseconds(20);
        timings.multicastRestartDelay = std::chrono::milliseconds(300);
    }

    SettingsNotifier &settings() { return container.read(settingsProvider); }
    const SettingsState &stored() { return settings().state(); }
    std::uint64_t writes() { return container.read(persistenceProvider).store().saveCount(); }
};

} // namespace kestrine::test
