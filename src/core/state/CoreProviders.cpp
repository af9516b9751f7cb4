/*
 * Defines the core providers: four start-up keys, three of which throw ProviderError on read
 * unless start-up overrides them, and values derived from them on first read. deviceInfoProvider
 * and settingsProvider read other providers inside their create step. So their first read pulls in
 * the raw device info or the persistence service, and fails in the same way when start-up supplied
 * none.
 */
#include "core/state/CoreProviders.h"

namespace kestrine {

const Provider<PersistenceService> persistenceProvider =
    overrideOnlyProvider<PersistenceService>("persistenceProvider", "persistenceProvider not initialized");
const Provider<DeviceInfo> deviceRawInfoProvider =
    overrideOnlyProvider<DeviceInfo>("deviceRawInfoProvider", "deviceRawInfoProvider not initialized");
// Unlike the other start-up keys, args has a default: an empty list when start-up supplies none.
const Provider<QStringList> argsProvider{"argsProvider", [](Container &) { return std::make_shared<QStringList>(); }};
const Provider<std::optional<DynamicColors>> dynamicColorsProvider =
    overrideOnlyProvider<std::optional<DynamicColors>>("dynamicColorsProvider", "not initialized");

const Provider<DeviceInfo> deviceInfoProvider{"deviceInfoProvider", [](Container &c) {
                                                  const DeviceInfo &raw = c.read(deviceRawInfoProvider);
                                                  // Only the device type comes from the build's
                                                  // kBuildDeviceType; model and monitor count are
                                                  // copied from the raw info.
                                                  return std::make_shared<DeviceInfo>(
                                                      DeviceInfo{kBuildDeviceType, raw.deviceModel, raw.monitorCount});
                                              }};

const Provider<SettingsNotifier> settingsProvider{
    "settingsProvider", [](Container &c) { return std::make_shared<SettingsNotifier>(c.read(persistenceProvider)); }};

const Provider<HomeTabNotifier> homeTabProvider{"homeTabProvider",
                                                [](Container &c) { return std::make_shared<HomeTabNotifier>(c); }};

} // namespace kestrine
