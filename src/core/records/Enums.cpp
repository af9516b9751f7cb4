/*
 * Maps AppLocale values to their stored language tags and back. Only the two Chinese variants get
 * hyphenated tags, and the reverse lookup runs each value through localeTag, so both directions
 * agree.
 */
#include "core/records/Enums.h"

namespace kestrine {

QString localeTag(AppLocale locale)
{
    switch (locale) {
    case AppLocale::zhHans: return QStringLiteral("zh-Hans");
    case AppLocale::zhHant: return QStringLiteral("zh-Hant");
    default: return enumName(locale);
    }
}

std::optional<AppLocale> appLocaleFromTag(const QString &tag)
{
    for (std::size_t i = 0; i < enumCount<AppLocale>(); ++i) {
        if (localeTag(static_cast<AppLocale>(i)) == tag)
            return static_cast<AppLocale>(i);
    }
    return std::nullopt;
}

} // namespace kestrine
