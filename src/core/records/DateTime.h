#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace kestrine {

// An instant with microsecond resolution and a flag telling whether it is meant as UTC or local
// time. QDateTime would cut microseconds, and stored texts must round-trip them.
struct DateTime {
    std::int64_t microsecondsSinceEpoch = 0;
    bool isUtc = true;

    static DateTime nowUtc();
    static DateTime nowLocal();
    static DateTime fromMillisecondsSinceEpoch(std::int64_t ms, bool utc);

    std::int64_t millisecondsSinceEpoch() const;
    DateTime toUtc() const { return {microsecondsSinceEpoch, true}; }
    DateTime toLocal() const { return {microsecondsSinceEpoch, false}; }
    DateTime addMicroseconds(std::int64_t us) const { return {microsecondsSinceEpoch + us, isUtc}; }

    // "2024-05-01T10:00:00.000Z", three more digits when the instant carries microseconds.
    QString toIso8601Utc() const;
    // "2024-05-01 12:00:00.000" in local time, or with a trailing "Z" for UTC values.
    QString toDisplayText() const;

    // YYYY-MM-DD[T| ]HH:MM[:SS[.fraction]][Z|±HH:MM|±HHMM]; a text without zone is local time.
    static std::optional<DateTime> parseIso8601(const QString &text);

    bool operator==(const DateTime &) const = default;
    bool isBefore(const DateTime &other) const { return microsecondsSinceEpoch < other.microsecondsSinceEpoch; }
};

} // namespace kestrine
