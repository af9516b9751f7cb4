#pragma once

// GNU dialects (and moc's predefined macros) define `linux` as 1; here it is a value name.
#ifdef linux
#undef linux
#endif

#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace kestrine {

// The order of DeviceType is part of the stored data: each index is a bit of "hide_device_types".
enum class DeviceType { android, ios, mac, windows, linux, unknown, thisDevice };
enum class FileType { image, video, pdf, text, apk, other };
enum class FileStatus { queue, skipped, sending, failed, finished };
enum class SessionStatus {
    waiting,
    recipientBusy,
    declined,
    sending,
    finished,
    finishedWithErrors,
    canceledBySender,
    canceledByReceiver
};
enum class HomeTab { capture, gallery, devices };
enum class TrayEntry { open, close };
enum class ApiRoute { info, hello, pair, notify, capture, preUpload, upload, show };
enum class ThemeMode { system, light, dark };
enum class AppLocale {
    en, ar, cs, de, el, es, fi, fr, id, it, ja, ko, nl, pl, pt, ro, ru, sv, tr, uk, zhHans, zhHant
};

// Value names as written on the wire and in the preferences, and the fallback used when a peer
// sends a name we do not know (none: such a name fails decoding).
template <class E> struct EnumTraits;

#define KESTRINE_ENUM_TRAITS(Enum, Fallback, ...)                                                      \
    template <> struct EnumTraits<Enum> {                                                              \
        static constexpr std::string_view typeName = #Enum;                                            \
        static constexpr auto names = std::to_array<std::string_view>({__VA_ARGS__});                  \
        static constexpr std::optional<Enum> fallback = Fallback;                                      \
    };

KESTRINE_ENUM_TRAITS(DeviceType, DeviceType::unknown, "android", "ios", "mac", "windows", "linux", "unknown",
                     "thisDevice")
KESTRINE_ENUM_TRAITS(FileType, FileType::other, "image", "video", "pdf", "text", "apk", "other")
KESTRINE_ENUM_TRAITS(FileStatus, std::nullopt, "queue", "skipped", "sending", "failed", "finished")
KESTRINE_ENUM_TRAITS(SessionStatus, std::nullopt, "waiting", "recipientBusy", "declined", "sending", "finished",
                     "finishedWithErrors", "canceledBySender", "canceledByReceiver")
KESTRINE_ENUM_TRAITS(HomeTab, std::nullopt, "capture", "gallery", "devices")
KESTRINE_ENUM_TRAITS(TrayEntry, std::nullopt, "open", "close")
KESTRINE_ENUM_TRAITS(ApiRoute, std::nullopt, "info", "hello", "pair", "notify", "capture", "preUpload", "upload",
                     "show")
KESTRINE_ENUM_TRAITS(ThemeMode, std::nullopt, "system", "light", "dark")
KESTRINE_ENUM_TRAITS(AppLocale, std::nullopt, "en", "ar", "cs", "de", "el", "es", "fi", "fr", "id", "it", "ja",
                     "ko", "nl", "pl", "pt", "ro", "ru", "sv", "tr", "uk", "zhHans", "zhHant")
#undef KESTRINE_ENUM_TRAITS

template <class E> constexpr std::size_t enumCount() { return EnumTraits<E>::names.size(); }

template <class E> QString enumName(E value)
{
    const auto name = EnumTraits<E>::names.at(static_cast<std::size_t>(value));
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// "DeviceType.windows": how an enumeration value shows in a record's text form.
template <class E> QString enumText(E value)
{
    const auto type = EnumTraits<E>::typeName;
    return QString::fromLatin1(type.data(), static_cast<qsizetype>(type.size())) + QLatin1Char('.') + enumName(value);
}

template <class E> std::optional<E> enumFromName(const QString &name)
{
    const auto &names = EnumTraits<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (name == QLatin1String(names[i].data(), static_cast<qsizetype>(names[i].size())))
            return static_cast<E>(i);
    }
    return std::nullopt;
}

template <class E> constexpr std::size_t enumIndex(E value) { return static_cast<std::size_t>(value); }

} // namespace kestrine

namespace kestrine {

// The language tag of a locale as stored in "locale" and used for the language files.
QString localeTag(AppLocale locale);
// Exact tag match only ("zh_Hans" names no locale here); the localisation parses loosely itself.
std::optional<AppLocale> appLocaleFromTag(const QString &tag);

} // namespace kestrine
