/*
 * Declares the core providers and the home tab's state holder. The tab changes only when
 * SetHomeTabAction is dispatched to the HomeTabNotifier that homeTabProvider makes. That notifier
 * starts on the capture tab and publishes only when the tab differs.
 */
#pragma once

#include "core/state/Container.h"
#include "core/records/DeviceInfo.h"
#include "core/prefs/PersistenceService.h"
#include "core/prefs/Settings.h"

#include <QStringList>

namespace kestrine {

// Start-up overrides.
extern const Provider<PersistenceService> persistenceProvider;
extern const Provider<DeviceInfo> deviceRawInfoProvider;
extern const Provider<QStringList> argsProvider;
extern const Provider<std::optional<DynamicColors>> dynamicColorsProvider;

// This device's description as the build reports it (type fixed by the build).
extern const Provider<DeviceInfo> deviceInfoProvider;
extern const Provider<SettingsNotifier> settingsProvider;

class SetHomeTabAction : public Action<HomeTab> {
public:
    explicit SetHomeTabAction(HomeTab tab) : m_tab(tab) {}
    // Ignores the current tab and returns the one given, so dispatching the tab already shown
    // publishes nothing.
    HomeTab reduce(const HomeTab &) const override { return m_tab; }

private:
    HomeTab m_tab;
};

class HomeTabNotifier : public ReduxNotifier<HomeTab> {
    Q_OBJECT
public:
    explicit HomeTabNotifier(Container &container) : ReduxNotifier<HomeTab>(container, HomeTab::capture) {}
};

extern const Provider<HomeTabNotifier> homeTabProvider;

} // namespace kestrine
