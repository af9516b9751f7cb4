/*
 * Converts between AppLocale values and locale tags. Language and script codes are cut from each
 * locale's own tag. parseTag and matchDeviceLocale each turn text into a language, an optional
 * script and an optional region, and hand them to matchLocale. matchLocale wants a
 * language-and-script match with no region; otherwise it takes the first locale of that language,
 * and en when there is none.
 */
#include "AppLocaleUtils.h"

#include <QRegularExpression>

namespace kestrine {

QString languageCode(AppLocale locale)
{
    // Keeps the part before the first hyphen: "zh-Hant" gives "zh", and a tag without a hyphen
    // gives itself.
    return localeTag(locale).section(QLatin1Char('-'), 0, 0);
}

std::optional<QString> scriptCode(AppLocale locale)
{
    const QString script = localeTag(locale).section(QLatin1Char('-'), 1, 1);
    // An empty second section means the tag has no script, so nullopt is returned and compares
    // equal to an unmatched script group.
    return script.isEmpty() ? std::nullopt : std::optional(script);
}

std::array<AppLocale, enumCount<AppLocale>()> allLocales()
{
    // Casts each index from 0 to the count minus one, which lists the values in enumeration order.
    std::array<AppLocale, enumCount<AppLocale>()> locales{};
    for (std::size_t i = 0; i < locales.size(); ++i)
        locales[i] = static_cast<AppLocale>(i);
    return locales;
}

AppLocale parseTag(const QString &tag)
{
    // A language of two or three lower-case letters, then an optional four-letter script and an
    // optional region of two capitals or three digits, each after a hyphen or underscore; being
    // static, it is compiled once.
    static const QRegularExpression pattern(
        QStringLiteral("^([a-z]{2,3})(?:[_-]([A-Za-z]{4}))?(?:[_-]([A-Z]{2}|[0-9]{3}))?$"));
    const auto match = pattern.match(tag);
    if (!match.hasMatch())
        return AppLocale::en;
    // Unmatched groups become nullopt rather than empty strings, so "zh" with no script matches a
    // locale whose scriptCode is nullopt.
    const auto optional = [&](int group) -> std::optional<QString> {
        return match.hasCaptured(group) ? std::optional(match.captured(group)) : std::nullopt;
    };
    return matchLocale(match.captured(1), optional(2), optional(3));
}

AppLocale matchLocale(const QString &language, const std::optional<QString> &script,
                      const std::optional<QString> &region)
{
    // No locale carries a region, so a full match needs none to be given.
    for (AppLocale locale : allLocales()) {
        // Example: "zh", "Hant" and no region return the locale tagged zh-Hant. A given region
        // fails this test for every locale, so the choice passes to the second loop.
        if (languageCode(locale) == language && scriptCode(locale) == script && !region)
            return locale;
    }
    std::optional<AppLocale> first;
    int candidates = 0;
    for (AppLocale locale : allLocales()) {
        if (languageCode(locale) == language) {
            ++candidates;
            // value_or keeps the first hit, so later locales of the same language change nothing
            // and enumeration order decides.
            first = first.value_or(locale);
        }
    }
    // With several candidates a given region would pick among them, but none has a region.
    return candidates > 0 ? *first : AppLocale::en;
}

QString withoutEncodingAndModifier(const QString &localeName)
{
    // Drops the modifier, then the encoding: "sr_RS@latin" becomes "sr_RS", and "de_DE.UTF-8"
    // becomes "de_DE".
    QString name = localeName.section(QLatin1Char('@'), 0, 0);
    return name.section(QLatin1Char('.'), 0, 0);
}

AppLocale matchDeviceLocale(const QString &deviceLocale)
{
    static const QHash<QString, QString> languages{{QStringLiteral("in"), QStringLiteral("id")},
                                                   {QStringLiteral("iw"), QStringLiteral("he")},
                                                   {QStringLiteral("ji"), QStringLiteral("yi")},
                                                   {QStringLiteral("jw"), QStringLiteral("jv")},
                                                   {QStringLiteral("mo"), QStringLiteral("ro")}};
    static const QHash<QString, QString> regions{{QStringLiteral("BU"), QStringLiteral("MM")},
                                                 {QStringLiteral("DD"), QStringLiteral("DE")},
                                                 {QStringLiteral("FX"), QStringLiteral("FR")},
                                                 {QStringLiteral("TP"), QStringLiteral("TL")},
                                                 {QStringLiteral("YD"), QStringLiteral("YE")},
                                                 {QStringLiteral("ZR"), QStringLiteral("CD")}};

    // Splits on either separator: "zh_Hant_TW" gives "zh", "Hant" and "TW", while "C" gives just
    // "C".
    const QStringList parts = withoutEncodingAndModifier(deviceLocale).split(QRegularExpression(QStringLiteral("[-_]")));
    QString language = parts.value(0).toLower();
    language = languages.value(language, language);
    std::optional<QString> script;
    std::optional<QString> region;
    // Only the first region counts; it is upper-cased and mapped from outdated codes. A
    // four-letter part after a region, and parts of other lengths, are ignored.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString &part = parts[i];
        // The script is recased, so "HANT" becomes "Hant" and can equal a locale's scriptCode.
        if (part.size() == 4 && !script && !region)
            script = part.left(1).toUpper() + part.mid(1).toLower();
        else if ((part.size() == 2 || part.size() == 3) && !region)
            region = regions.value(part.toUpper(), part.toUpper());
    }
    // Example: "in_ID" becomes language "id" with region "ID". The region defeats the exact match,
    // so the first id locale is chosen, or en if there is none.
    return matchLocale(language, script, region);
}

} // namespace kestrine
