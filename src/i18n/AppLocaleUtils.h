#pragma once

#include "core/records/Enums.h"

#include <QString>

#include <optional>

namespace kestrine {

QString languageCode(AppLocale locale);
// "Hans" or "Hant" for the two Chinese locales, none for the others.
std::optional<QString> scriptCode(AppLocale locale);
// Every locale in enumeration order.
std::array<AppLocale, enumCount<AppLocale>()> allLocales();

// Stored and reported tags: "zh-Hant" and "zh_Hant" give zhHant; anything that does not have the
// form of a tag ("EN", "de_DE.UTF-8") gives en.
AppLocale parseTag(const QString &tag);

// The best locale for a language, script and region; en when the language has no locale.
AppLocale matchLocale(const QString &language, const std::optional<QString> &script,
                      const std::optional<QString> &region);

// A locale name as the system reports it ("de-DE", "de_DE.UTF-8", "sr_RS@latin", "C") with its
// outdated codes replaced ("in" is id, "iw" is he), then matched.
AppLocale matchDeviceLocale(const QString &deviceLocale);

// Strips what POSIX locale names carry beyond a tag: the encoding and the modifier.
QString withoutEncodingAndModifier(const QString &localeName);

} // namespace kestrine
