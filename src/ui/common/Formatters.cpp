/*
 * Turns byte counts into short size text and instants into locale-formatted date and time text.
 * The time path runs through ICU: a language tag gives an ICU locale, a pattern generator turns
 * each skeleton into that locale's pattern, the patterns are joined and given to a
 * SimpleDateFormat carrying the requested zone, and the result is copied back into a QString. Any
 * ICU failure along the way yields an empty string.
 */
#include "ui/common/Formatters.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace kestrine {

QString formatByteSize(std::int64_t bytes)
{
    constexpr std::int64_t kib = 1024;
    constexpr std::int64_t mib = kib * 1024;
    constexpr std::int64_t gib = mib * 1024;
    // Negative counts also take this branch, so -5 gives "-5 B".
    if (bytes < kib)
        return QString::number(bytes) + QStringLiteral(" B");
    const auto scaled = [bytes](std::int64_t unit) { return static_cast<double>(bytes) / static_cast<double>(unit); };
    // Example: 1536 bytes scale to 1.5, which zero decimals print as "2 KB"; 1572864 bytes reach
    // the next branch and print as "1.5 MB".
    if (bytes < mib)
        return QString::number(scaled(kib), 'f', 0) + QStringLiteral(" KB");
    if (bytes < gib)
        return QString::number(scaled(mib), 'f', 1) + QStringLiteral(" MB");
    return QString::number(scaled(gib), 'f', 1) + QStringLiteral(" GB");
}

namespace {

QString fromIcu(const icu::UnicodeString &text)
{
    // ICU and QString both hold UTF-16, so the code units are copied across without conversion.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

icu::UnicodeString toIcu(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), static_cast<int32_t>(text.size()));
}

// The locale's pattern for a skeleton such as "yMd"; empty when ICU has none.
icu::UnicodeString bestPattern(icu::DateTimePatternGenerator &generator, const char *skeleton)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString pattern = generator.getBestPattern(icu::UnicodeString::fromUTF8(skeleton), status);
    return U_SUCCESS(status) ? pattern : icu::UnicodeString();
}

// The time in `zoneId` written with the locale's patterns for the skeletons, joined by blanks.
QString formatWithSkeletons(const DateTime &time, const char *languageTag, std::initializer_list<const char *> skeletons,
                            const QByteArray &zoneId)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale = icu::Locale::forLanguageTag(languageTag, status);
    if (U_FAILURE(status))
        return {};
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    if (U_FAILURE(status))
        return {};
    icu::UnicodeString pattern;
    // Patterns are joined with one blank, so {"yMd", "jms"} becomes the date pattern, a space,
    // then the time pattern.
    for (const char *skeleton : skeletons) {
        if (!pattern.isEmpty())
            pattern += icu::UnicodeString(u' ');
        pattern += bestPattern(*generator, skeleton);
    }
    icu::SimpleDateFormat format(pattern, icuLocale, status);
    if (U_FAILURE(status))
        return {};
    // The format adopts the created zone and owns it from here on.
    format.adoptTimeZone(icu::TimeZone::createTimeZone(toIcu(QString::fromUtf8(zoneId))));
    icu::UnicodeString out;
    // DateTime counts microseconds and ICU's UDate counts milliseconds: 1,500,000 µs becomes 1500
    // ms, and integer division drops any sub-millisecond part.
    const auto ms = static_cast<UDate>(time.microsecondsSinceEpoch / 1000);
    format.format(ms, out);
    QString text = fromIcu(out);
    text.replace(QChar(0x202F), QLatin1Char(' '));
    return text;
}

} // namespace

QString formatItemDate(const DateTime &time, AppLocale locale, const QByteArray &zoneId)
{
    // The j in "jms" asks for the locale's preferred hour cycle, unlike the fixed H used for log
    // times.
    return formatWithSkeletons(time, localeTag(locale).toStdString().c_str(), {"yMd", "jms"}, zoneId);
}

QString formatLogTime(const DateTime &time, const QByteArray &zoneId)
{
    return formatWithSkeletons(time, "en", {"Hms"}, zoneId);
}

} // namespace kestrine
