#include "core/prefs/Settings.h"

namespace kestrine {

SettingsState loadSettings(const PersistenceService &persistence)
{
    SettingsState s;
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

} // namespace kestrine
