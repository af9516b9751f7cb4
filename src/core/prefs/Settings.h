#pragma once

#include "core/state/Container.h"
#include "core/prefs/PersistenceService.h"
#include "core/records/Records.h"

#include <QList>

namespace kestrine {

SettingsState loadSettings(const PersistenceService &persistence);

// Holds the settings record. Every setter writes its preference first and only then replaces the
// record, so the record never shows a value that did not reach the file; a failed write throws
// and leaves the record unchanged.
class SettingsNotifier : public StateNotifier<SettingsState> {
    Q_OBJECT
public:
    explicit SettingsNotifier(PersistenceService &persistence);

    void setDeviceName(const QString &value);
    void setPort(std::int64_t value);
    void setMulticastScan(bool value);
    void setMulticastGroup(const QString &value);
    void setMulticastPort(std::optional<std::int64_t> value);
    void setFullNetScan(bool value);
    void setScanIpRange(const std::optional<QString> &value);
    void setThemeMode(ThemeMode value);
    void setPrimaryColor(std::optional<std::int64_t> argb);
    void persistLocale(std::optional<AppLocale> locale);
    void setCaptureMode(std::int64_t value);
    void setGalleryZoom(std::int64_t value);
    void setAutostart(bool value);
    void setCloseToTray(bool value);
    void setSaveRemoteCaptures(bool value);
    void setPreviewCaptures(bool value);
    void setIncludeCursor(bool value);
    void setBlockUnpaired(bool value);
    void setHideUnpaired(bool value);
    void setHideDeviceTypes(const QList<DeviceType> &types);

private:
    template <class T> void update(T SettingsState::*field, T value)
    {
        SettingsState next = state();
        next.*field = std::move(value);
        setState(std::move(next));
    }

    PersistenceService &m_persistence;
};

std::int64_t deviceTypeBits(const QList<DeviceType> &types);

} // namespace kestrine
