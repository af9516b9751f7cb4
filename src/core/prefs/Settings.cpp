/*
 * Loads the settings record from the preferences through the settings table, and writes changed
 * fields back in one batched save before the record is replaced.
 */
#include "core/prefs/Settings.h"

namespace kestrine {

SettingsState loadSettings(const PersistenceService &persistence)
{
    SettingsState s;
    // Each field goes through get, so an absent or wrongly typed value comes in as that setting's
    // fallback.
    settings::forEach([&](const auto &setting) { s.*setting.field = persistence.get(setting); });
    return s;
}

std::int64_t deviceTypeBits(const QList<DeviceType> &types)
{
    std::int64_t bits = 0;
    for (DeviceType type : types)
        bits |= std::int64_t{1} << enumIndex(type);
    return bits;
}

SettingsNotifier::SettingsNotifier(PersistenceService &persistence)
    : StateNotifier<SettingsState>(loadSettings(persistence)), m_persistence(persistence)
{
}

void SettingsNotifier::setAll(const SettingsState &next)
{
    // The snapshot limits the writes to fields that differ. If writeTogether throws, setState is
    // never reached.
    const SettingsState now = state();
    m_persistence.store().writeTogether([&] {
        settings::forEach([&](const auto &setting) {
            if (next.*setting.field != now.*setting.field)
                m_persistence.set(setting, next.*setting.field);
        });
    });
    setState(next);
}

} // namespace kestrine
