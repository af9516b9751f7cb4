#pragma once

#include "core/state/Container.h"
#include "core/prefs/PersistenceService.h"
#include "core/records/Records.h"

#include <QList>

#include <type_traits>

namespace kestrine {

SettingsState loadSettings(const PersistenceService &persistence);

// Bit n set for each listed type of index n.
std::int64_t deviceTypeBits(const QList<DeviceType> &types);

// Holds the settings record. Every setter writes its preference first and only then replaces the
// record, so the record never shows a value that did not reach the file; a failed write throws
// and leaves the record unchanged.
class SettingsNotifier : public StateNotifier<SettingsState> {
    Q_OBJECT
public:
    explicit SettingsNotifier(PersistenceService &persistence);

    // Writes the preference, then replaces the record's field.
    template <class T> void set(const Setting<T> &setting, std::type_identity_t<T> value)
    {
        m_persistence.set(setting, value);
        SettingsState next = state();
        next.*setting.field = std::move(value);
        setState(std::move(next));
    }

    void setDeviceName(const QString &value) { set(settings::deviceName, value); }
    void setPort(std::int64_t value) { set(settings::port, value); }
    void setMulticastScan(bool value) { set(settings::multicastScan, value); }
    void setMulticastGroup(const QString &value) { set(settings::multicastGroup, value); }
    void setMulticastPort(std::optional<std::int64_t> value) { set(settings::multicastPort, value); }
    void setFullNetScan(bool value) { set(settings::fullNetScan, value); }
    void setScanIpRange(const std::optional<QString> &value) { set(settings::scanIpRange, value); }
    void setThemeMode(ThemeMode value) { set(settings::themeMode, value); }
    void setPrimaryColor(std::optional<std::int64_t> argb) { set(settings::primaryColor, argb); }
    void persistLocale(std::optional<AppLocale> locale) { set(settings::locale, locale); }
    void setCaptureMode(std::int64_t value) { set(settings::captureMode, value); }
    void setGalleryZoom(std::int64_t value) { set(settings::galleryZoom, value); }
    void setAutostart(bool value) { set(settings::autostart, value); }
    void setCloseToTray(bool value) { set(settings::closeToTray, value); }
    void setSaveRemoteCaptures(bool value) { set(settings::saveRemoteCaptures, value); }
    void setPreviewCaptures(bool value) { set(settings::previewCaptures, value); }
    void setIncludeCursor(bool value) { set(settings::includeCursor, value); }
    void setBlockUnpaired(bool value) { set(settings::blockUnpaired, value); }
    void setHideUnpaired(bool value) { set(settings::hideUnpaired, value); }
    void setHideDeviceTypes(const QList<DeviceType> &types) { set(settings::hideDeviceTypes, deviceTypeBits(types)); }

    // Replaces the record by `next`, writing every setting that differs in one write of the file:
    // a form that saves several settings stores all of them or, when the write fails (it
    // throws), none.
    void setAll(const SettingsState &next);

private:
    PersistenceService &m_persistence;
};

} // namespace kestrine
