#pragma once

#include "core/records/DateTime.h"
#include "core/records/Enums.h"

#include <QByteArray>
#include <QString>
#include <QTimeZone>

#include <cstdint>

namespace kestrine {

// "1023 B", "2 KB", "1.5 MB", "1.0 GB": kilobytes without decimals, larger units with one,
// rounded as fixed-point text.
QString formatByteSize(std::int64_t bytes);

// An item's time as the locale writes a numeric date and a time with seconds ("3/4/2025 5:06:07
// PM" in English), in the given time zone. The locale's narrow no-break spaces come out as plain
// blanks, so the text reads the same in every font and when copied.
QString formatItemDate(const DateTime &time, AppLocale locale, const QByteArray &zoneId = QTimeZone::systemTimeZoneId());

// A network log line's time: hours 0-23, minutes and seconds as English writes them ("17:06:07"),
// whatever the language, so log lines read alike in bug reports and keep their width.
QString formatLogTime(const DateTime &time, const QByteArray &zoneId = QTimeZone::systemTimeZoneId());

} // namespace kestrine
