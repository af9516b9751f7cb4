/*
 * Converts DateTime instants to and from text. UTC civil fields come from integer arithmetic on
 * floored divisions, so instants before 1970 split correctly, while local fields come from
 * localtime_r and mktime. formatCivil renders either kind of Civil, and parseIso8601 works the
 * other way: it builds seconds from the civil fields and then applies the zone offset, or asks
 * mktime when the text names no zone.
 */
#include "core/records/DateTime.h"

#include <QRegularExpression>

#include <chrono>
#include <ctime>

namespace kestrine {

namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    // Rounds toward negative infinity, unlike C++ division: for floorDiv(-7, 2), division gives
    // -3, the remainder -1 is non-zero and the signs differ, so 1 is taken off to give -4.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian), H. Hinnant's algorithm.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Counts the year from March, so February's leap day falls at the end of the shifted year;
    // January and February belong to the year before.
    y -= m <= 2;
    const std::int64_t era = floorDiv(y, 400);
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    std::int64_t year;
    int month, day, hour, minute, second;
    std::int64_t micros;
};

Civil civilFromUtcMicros(std::int64_t us)
{
    // Splitting with floorDiv keeps micros and sod non-negative: us = -1 gives secs -1, micros
    // 999999, days -1 and sod 86399, which comes out as 1969-12-31 23:59:59.999999.
    const std::int64_t secs = floorDiv(us, kMicrosPerSecond);
    const std::int64_t micros = us - secs * kMicrosPerSecond;
    std::int64_t days = floorDiv(secs, 86400);
    const std::int64_t sod = secs - days * 86400;
    days += 719468;
    const std::int64_t era = floorDiv(days, 146097);
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
    return {y, static_cast<int>(m), static_cast<int>(d), static_cast<int>(sod / 3600), static_cast<int>(sod % 3600 / 60),
            static_cast<int>(sod % 60), micros};
}

Civil civilFromLocalMicros(std::int64_t us)
{
    const std::int64_t secs = floorDiv(us, kMicrosPerSecond);
    // Only whole seconds go through localtime_r; the microsecond part comes from the same floored
    // split, so it stays within 0..999999.
    const auto t = static_cast<std::time_t>(secs);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900LL, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
            us - secs * kMicrosPerSecond};
}

QString formatCivil(const Civil &c, QChar separator)
{
    QString text = QStringLiteral("%1-%2-%3%4%5:%6:%7.%8")
                       .arg(c.year, 4, 10, QLatin1Char('0'))
                       .arg(c.month, 2, 10, QLatin1Char('0'))
                       .arg(c.day, 2, 10, QLatin1Char('0'))
                       .arg(separator)
                       .arg(c.hour, 2, 10, QLatin1Char('0'))
                       .arg(c.minute, 2, 10, QLatin1Char('0'))
                       .arg(c.second, 2, 10, QLatin1Char('0'))
                       .arg(c.micros / 1000, 3, 10, QLatin1Char('0'));
    // Three more digits are written only when needed: micros 123456 gives ".123456", while micros
    // 5000 gives just ".005".
    if (c.micros % 1000 != 0)
        text += QStringLiteral("%1").arg(c.micros % 1000, 3, 10, QLatin1Char('0'));
    return text;
}

} // namespace

DateTime DateTime::nowUtc()
{
    using namespace std::chrono;
    return {duration_cast<microseconds>(system_clock::now().time_since_epoch()).count(), true};
}

DateTime DateTime::nowLocal() { return nowUtc().toLocal(); }

DateTime DateTime::fromMillisecondsSinceEpoch(std::int64_t ms, bool utc) { return {ms * 1000, utc}; }

// Floors, so -1 microsecond reads as -1 millisecond rather than 0.
std::int64_t DateTime::millisecondsSinceEpoch() const { return floorDiv(microsecondsSinceEpoch, 1000); }

QString DateTime::toIso8601Utc() const
{
    return formatCivil(civilFromUtcMicros(microsecondsSinceEpoch), QLatin1Char('T')) + QLatin1Char('Z');
}

QString DateTime::toDisplayText() const
{
    // UTC values are marked with Z; local ones carry no zone.
    if (isUtc)
        return formatCivil(civilFromUtcMicros(microsecondsSinceEpoch), QLatin1Char(' ')) + QLatin1Char('Z');
    return formatCivil(civilFromLocalMicros(microsecondsSinceEpoch), QLatin1Char(' '));
}

std::optional<DateTime> DateTime::parseIso8601(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]?\d{4,6})-(\d\d)-(\d\d)(?:[T ](\d\d):(\d\d)(?::(\d\d)(?:[.,](\d{1,9}))?)?)?\s*(Z|z|[+-]\d\d(?::?\d\d)?)?$)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const std::int64_t year = match.captured(1).toLongLong();
    const int month = match.captured(2).toInt();
    const int day = match.captured(3).toInt();
    // Optional groups that did not match capture empty text, which toInt turns into 0, so
    // "2024-05-01" means midnight.
    const int hour = match.captured(4).toInt();
    const int minute = match.captured(5).toInt();
    const int second = match.captured(6).toInt();
    std::int64_t micros = 0;
    // Fraction digits are cut or padded to six: "5" becomes 500000 microseconds, and "123456789"
    // becomes 123456.
    if (const QString fraction = match.captured(7); !fraction.isEmpty())
        micros = fraction.left(6).leftJustified(6, QLatin1Char('0')).toLongLong();
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    const std::int64_t secondsOfCivil =
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 + hour * 3600 +
        minute * 60 + second;
    const QString zone = match.captured(8);
    // Without a zone the fields are local time: mktime resolves them, tm_isdst = -1 lets it decide
    // whether daylight saving applies, and the result is flagged as not UTC.
    if (zone.isEmpty()) {
        std::tm tm{};
        tm.tm_year = static_cast<int>(year - 1900);
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        tm.tm_sec = second;
        tm.tm_isdst = -1;
        const std::time_t t = std::mktime(&tm);
        return DateTime{static_cast<std::int64_t>(t) * kMicrosPerSecond + micros, false};
    }
    std::int64_t offsetSeconds = 0;
    if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) != 0) {
        // With the colon removed, "+05:30" and "+0530" both read hh 5 and mm 30, an offset of
        // 19800 seconds; "-08" has only three characters, so mm stays 0 and the offset is -28800.
        const QString digits = QString(zone).remove(QLatin1Char(':'));
        const int sign = digits.startsWith(QLatin1Char('-')) ? -1 : 1;
        const int hh = digits.mid(1, 2).toInt();
        const int mm = digits.size() > 3 ? digits.mid(3, 2).toInt() : 0;
        if (hh > 23 || mm > 59)
            return std::nullopt;
        offsetSeconds = sign * (hh * 3600 + mm * 60);
    }
    // Subtracting the offset turns wall time into UTC: 10:00+02:00 becomes 08:00 UTC.
    return DateTime{(secondsOfCivil - offsetSeconds) * kMicrosPerSecond + micros, true};
}

} // namespace kestrine
