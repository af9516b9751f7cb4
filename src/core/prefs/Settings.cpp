#include "core/prefs/Settings.h"

namespace kestrine {

SettingsState loadSettings(const PersistenceService &p)
{
    SettingsState s;
    s.deviceName = p.deviceName();
    s.port = p.port();
    s.multicastScan = p.multicastScan();
    s.multicastGroup = p.multicastGroup();
    s.multicastPort = p.multicastPort();
    s.fullNetScan = p.fullNetScan();
    s.scanIpRange = p.scanIpRange();
    s.themeMode = p.themeMode();
    s.primaryColor = p.primaryColor();
    s.locale = p.localeTag() ? appLocaleFromTag(*p.localeTag()) : std::nullopt;
    s.captureMode = p.captureMode();
    s.galleryPath = p.galleryPath();
    s.galleryZoom = p.galleryZoom();
    s.autostart = p.autostart();
    s.closeToTray = p.closeToTray();
    s.saveRemoteCaptures = p.saveRemoteCaptures();
    s.previewCaptures = p.previewCaptures();
    s.includeCursor = p.includeCursor();
    s.blockUnpaired = p.blockUnpaired();
    s.hideUnpaired = p.hideUnpaired();
    s.hideDeviceTypes = p.hideDeviceTypes();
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

void SettingsNotifier::setDeviceName(const QString &v) { m_persistence.setDeviceName(v); update(&SettingsState::deviceName, v); }
void SettingsNotifier::setPort(std::int64_t v) { m_persistence.setPort(v); update(&SettingsState::port, v); }
void SettingsNotifier::setMulticastScan(bool v) { m_persistence.setMulticastScan(v); update(&SettingsState::multicastScan, v); }
void SettingsNotifier::setMulticastGroup(const QString &v) { m_persistence.setMulticastGroup(v); update(&SettingsState::multicastGroup, v); }
void SettingsNotifier::setMulticastPort(std::optional<std::int64_t> v) { m_persistence.setMulticastPort(v); update(&SettingsState::multicastPort, v); }
void SettingsNotifier::setFullNetScan(bool v) { m_persistence.setFullNetScan(v); update(&SettingsState::fullNetScan, v); }
void SettingsNotifier::setScanIpRange(const std::optional<QString> &v) { m_persistence.setScanIpRange(v); update(&SettingsState::scanIpRange, v); }
void SettingsNotifier::setThemeMode(ThemeMode v) { m_persistence.setThemeMode(v); update(&SettingsState::themeMode, v); }
void SettingsNotifier::setPrimaryColor(std::optional<std::int64_t> v) { m_persistence.setPrimaryColor(v); update(&SettingsState::primaryColor, v); }
void SettingsNotifier::persistLocale(std::optional<AppLocale> v)
{
    m_persistence.writeLocalePreference(v ? std::optional<QString>(localeTag(*v)) : std::nullopt);
    update(&SettingsState::locale, v);
}
void SettingsNotifier::setCaptureMode(std::int64_t v) { m_persistence.setCaptureMode(v); update(&SettingsState::captureMode, v); }
void SettingsNotifier::setGalleryZoom(std::int64_t v) { m_persistence.setGalleryZoom(v); update(&SettingsState::galleryZoom, v); }
void SettingsNotifier::setAutostart(bool v) { m_persistence.setAutostart(v); update(&SettingsState::autostart, v); }
void SettingsNotifier::setCloseToTray(bool v) { m_persistence.setCloseToTray(v); update(&SettingsState::closeToTray, v); }
void SettingsNotifier::setSaveRemoteCaptures(bool v) { m_persistence.setSaveRemoteCaptures(v); update(&SettingsState::saveRemoteCaptures, v); }
void SettingsNotifier::setPreviewCaptures(bool v) { m_persistence.setPreviewCaptures(v); update(&SettingsState::previewCaptures, v); }
void SettingsNotifier::setIncludeCursor(bool v) { m_persistence.setIncludeCursor(v); update(&SettingsState::includeCursor, v); }
void SettingsNotifier::setBlockUnpaired(bool v) { m_persistence.setBlockUnpaired(v); update(&SettingsState::blockUnpaired, v); }
void SettingsNotifier::setHideUnpaired(bool v) { m_persistence.setHideUnpaired(v); update(&SettingsState::hideUnpaired, v); }
void SettingsNotifier::setHideDeviceTypes(const QList<DeviceType> &types)
{
    const auto bits = deviceTypeBits(types);
    m_persistence.setHideDeviceTypes(bits);
    update(&SettingsState::hideDeviceTypes, bits);
}

} // namespace kestrine
