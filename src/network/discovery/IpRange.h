#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace kestrine {

// A dotted quad read strictly: exactly four decimal parts, each 0–255, no signs, blanks or
// octal/hex forms. QHostAddress would read "010.1.1.1" as 8.1.1.1 and "1.2.3" as 1.2.0.3.
std::optional<std::uint32_t> ipv4ToInt(const QString &text);
QString intToIpv4(std::uint32_t value);

// An inclusive range of IPv4 addresses whose texts are made one at a time, when asked for.
struct IpRange {
    std::uint32_t start = 0;
    std::uint32_t end = 0;

    std::uint64_t size() const { return std::uint64_t(end) - start + 1; }
    QString at(std::uint64_t index) const { return intToIpv4(std::uint32_t(start + index)); }
    bool operator==(const IpRange &) const = default;
};

// At most this many addresses are scanned from one range.
inline constexpr std::uint64_t kMaxIpRangeSize = 4096;

// "a.b.c.d-e.f.g.h", or "a.b.c.d-n" where n is the last part of the end address in the same /24.
// None when the text is not such a range, when it runs backwards or when it covers more than
// kMaxIpRangeSize addresses; `error` then says which, in words for the user.
std::optional<IpRange> parseIpRange(const QString &text, QString *error = nullptr);

} // namespace kestrine
