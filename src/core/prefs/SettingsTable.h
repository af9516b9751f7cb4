/*
 * Binds each setting to its key in the file, to its field in SettingsState and to its fallback.
 * forEach then lets code handle every setting in one pass, and StoredAs maps each value type onto
 * the store's typed getters and setters. readSetting returns the fallback whenever the store
 * yields nothing of the right type, and writeSetting goes through the same specialisation, so
 * reading and writing always agree on the stored form. An optional type wraps the plain type's
 * mapping and turns none into removing the key.
 */
#pragma once

#include "core/prefs/PreferencesStore.h"
#include "core/records/Enums.h"
#include "core/records/Records.h"

#include <cstdint>
#include <optional>

namespace kestrine {

inline constexpr std::int64_t kDefaultPort = 49283;
inline const QString kDefaultMulticastGroup = QStringLiteral("224.0.0.192");
inline const QString kDefaultAlias = QStringLiteral("My Device");

// One setting: its key in the preferences file, its field of the settings record, and what it
// reads as while the file holds no value of its type. An optional setting reads as none and is
// removed from the file when set to none.
template <class T> struct Setting {
    QString key;
    // A pointer to the member lets the same table entry read and write the matching field of any
    // SettingsState, as loadSettings and setAll do.
    T SettingsState::*field;
    // Value-initialised when an entry gives none: an empty string, 0, false, or none for optional
    // types.
    T fallback{};
};

// Every setting, in the order of the settings record.
namespace settings {
inline const Setting<QString> deviceName{QStringLiteral("alias"), &SettingsState::deviceName, kDefaultAlias};
inline const Setting<std::int64_t> port{QStringLiteral("port"), &SettingsState::port, kDefaultPort};
inline const Setting<bool> multicastScan{QStringLiteral("multicast_scan"), &SettingsState::multicastScan, true};
inline const Setting<QString> multicastGroup{QStringLiteral("multicast_group"), &SettingsState::multicastGroup,
                                             kDefaultMulticastGroup};
// No fallback is given, so the setting reads as none while the key is absent.
inline const Setting<std::optional<std::int64_t>> multicastPort{QStringLiteral("multicast_port"),
                                                                &SettingsState::multicastPort};
inline const Setting<bool> fullNetScan{QStringLiteral("full_net_scan"), &SettingsState::fullNetScan, true};
inline const Setting<std::optional<QString>> scanIpRange{QStringLiteral("scan_ip_range"), &SettingsState::scanIpRange};
inline const Setting<ThemeMode> themeMode{QStringLiteral("theme_mode"), &SettingsState::themeMode, ThemeMode::system};
// 32-bit ARGB.
inline const Setting<std::optional<std::int64_t>> primaryColor{QStringLiteral("primary_color"),
                                                               &SettingsState::primaryColor};
// Stored as the locale's tag; a tag that names no locale of the program reads as none.
inline const Setting<std::optional<AppLocale>> locale{QStringLiteral("locale"), &SettingsState::locale};
inline const Setting<std::int64_t> captureMode{QStringLiteral("capture_mode"), &SettingsState::captureMode, 0};
// Reads as an empty string while the file holds no string under this key.
inline const Setting<QString> galleryPath{QStringLiteral("gallery_path"), &SettingsState::galleryPath};
inline const Setting<std::int64_t> galleryZoom{QStringLiteral("gallery_zoom"), &SettingsState::galleryZoom, 0};
inline const Setting<bool> autostart{QStringLiteral("autostart"), &SettingsState::autostart, true};
inline const Setting<bool> closeToTray{QStringLiteral("close_to_tray"), &SettingsState::closeToTray, true};
inline const Setting<bool> saveRemoteCaptures{QStringLiteral("save_remote_captures"),
                                              &SettingsState::saveRemoteCaptures, false};
inline const Setting<bool> previewCaptures{QStringLiteral("preview_captures"), &SettingsState::previewCaptures, true};
inline const Setting<bool> includeCursor{QStringLiteral("include_cursor"), &SettingsState::includeCursor, true};
inline const Setting<bool> blockUnpaired{QStringLiteral("block_unpaired"), &SettingsState::blockUnpaired, false};
inline const Setting<bool> hideUnpaired{QStringLiteral("hide_unpaired"), &SettingsState::hideUnpaired, false};
// A bit set over the DeviceType indexes.
inline const Setting<std::int64_t> hideDeviceTypes{QStringLiteral("hide_device_types"), &SettingsState::hideDeviceTypes,
                                                   0};

// Calls `f` with each setting above.
template <class F> void forEach(F &&f)
{
    // The same order as the record; setAll writes all changes in one save, so this order does not
    // change the resulting file.
    f(deviceName);
    f(port);
    f(multicastScan);
    f(multicastGroup);
    f(multicastPort);
    f(fullNetScan);
    f(scanIpRange);
    f(themeMode);
    f(primaryColor);
    f(locale);
    f(captureMode);
    f(galleryPath);
    f(galleryZoom);
    f(autostart);
    f(closeToTray);
    f(saveRemoteCaptures);
    f(previewCaptures);
    f(includeCursor);
    f(blockUnpaired);
    f(hideUnpaired);
    f(hideDeviceTypes);
}
} // namespace settings

// How a value of each type is written in the preferences file.
template <class T> struct StoredAs;

template <> struct StoredAs<bool> {
    // Strict: a stored 1 or "true" reads as absent, and the setting takes its fallback.
    static std::optional<bool> read(const PreferencesStore &s, const QString &key) { return s.getBool(key); }
    static void write(PreferencesStore &s, const QString &key, bool value) { s.setBool(key, value); }
};

template <> struct StoredAs<std::int64_t> {
    // getInt takes JSON integers only, so a stored 49283.0 reads as absent here, unlike
    // ValueCodec<std::int64_t>, which accepts it.
    static std::optional<std::int64_t> read(const PreferencesStore &s, const QString &key) { return s.getInt(key); }
    static void write(PreferencesStore &s, const QString &key, std::int64_t value) { s.setInt(key, value); }
};

template <> struct StoredAs<QString> {
    static std::optional<QString> read(const PreferencesStore &s, const QString &key) { return s.getString(key); }
    static void write(PreferencesStore &s, const QString &key, const QString &value) { s.setString(key, value); }
};

template <> struct StoredAs<ThemeMode> {
    static std::optional<ThemeMode> read(const PreferencesStore &s, const QString &key)
    {
        // Stored by the enum's name. An absent or non-string value is passed on as an empty name.
        return enumFromName<ThemeMode>(s.getString(key).value_or(QString()));
    }
    static void write(PreferencesStore &s, const QString &key, ThemeMode value) { s.setString(key, enumName(value)); }
};

template <> struct StoredAs<AppLocale> {
    static std::optional<AppLocale> read(const PreferencesStore &s, const QString &key)
    {
        const std::optional<QString> tag = s.getString(key);
        // An absent or non-string value gives none without consulting appLocaleFromTag.
        return tag ? appLocaleFromTag(*tag) : std::nullopt;
    }
    static void write(PreferencesStore &s, const QString &key, AppLocale value) { s.setString(key, localeTag(value)); }
};

// An optional setting always reads: none when the file holds no value of its type.
template <class T> struct StoredAs<std::optional<T>> {
    static std::optional<std::optional<T>> read(const PreferencesStore &s, const QString &key)
    {
        // The outer optional is always engaged, so readSetting never uses the fallback for
        // optional settings. A stored "multicast_port": "x" reads as none because getInt rejects
        // the string.
        return std::optional<std::optional<T>>(std::in_place, StoredAs<T>::read(s, key));
    }
    static void write(PreferencesStore &s, const QString &key, const std::optional<T> &value)
    {
        // None removes the key rather than storing null; a stored null would also read as none,
        // since every getter rejects it.
        if (value)
            StoredAs<T>::write(s, key, *value);
        else
            s.remove(key);
    }
};

template <class T> T readSetting(const PreferencesStore &store, const Setting<T> &setting)
{
    // Example: port with no integer in the file gives kDefaultPort, and port stored as "abc" gives
    // it too.
    return StoredAs<T>::read(store, setting.key).value_or(setting.fallback);
}

template <class T> void writeSetting(PreferencesStore &store, const Setting<T> &setting, const T &value)
{
    // Writes go through the store's setters, so they save at once or join a running writeTogether
    // batch.
    StoredAs<T>::write(store, setting.key, value);
}

} // namespace kestrine
