/*
 * Parses IPv4 text strictly into 32-bit numbers and back, and reads a user's range text into an
 * inclusive IpRange with a reason in words when refused. octet checks one decimal part, ipv4ToInt
 * folds four of them most significant first, and parseIpRange applies both to the two sides of the
 * dash.
 */
#include "network/discovery/IpRange.h"

#include <QStringList>

namespace kestrine {

namespace {

// 0–255 written in plain decimal digits; a leading zero only for zero itself.
std::optional<std::uint32_t> octet(const QString &part)
{
    // At most three digits keeps the value below 1000 before the 255 check; a leading zero is
    // refused, so "010" is not read as ten.
    if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.front() == QLatin1Char('0')))
        return std::nullopt;
    std::uint32_t value = 0;
    for (const QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + std::uint32_t(c.unicode() - '0');
    }
    if (value > 255)
        return std::nullopt;
    return value;
}

// Writes the reason only when the caller asked for one, and always returns none so callers can
// return it directly.
std::optional<IpRange> refuse(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return std::nullopt;
}

} // namespace

std::optional<std::uint32_t> ipv4ToInt(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    std::uint32_t value = 0;
    for (const QString &part : parts) {
        const auto byte = octet(part);
        if (!byte)
            return std::nullopt;
        value = (value << 8) | *byte;
    }
    return value;
}

QString intToIpv4(std::uint32_t value)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(value >> 24)
        .arg((value >> 16) & 0xff)
        .arg((value >> 8) & 0xff)
        .arg(value & 0xff);
}

std::optional<IpRange> parseIpRange(const QString &text, QString *error)
{
    // Splitting on every dash means text with no dash or with two dashes is refused as not
    // start-end.
    const QStringList sides = text.split(QLatin1Char('-'));
    if (sides.size() != 2)
        return refuse(error, QStringLiteral("An IP range is written as start-end, e.g. 192.168.1.10-192.168.1.20"));
    const auto start = ipv4ToInt(sides[0].trimmed());
    if (!start)
        return refuse(error, QStringLiteral("The start of the IP range is not an address of four numbers 0-255"));
    const QString right = sides[1].trimmed();
    std::optional<std::uint32_t> end;
    if (!right.contains(QLatin1Char('.'))) {
        if (const auto last = octet(right))
            end = (*start & ~std::uint32_t(0xff)) | *last;
        else
            return refuse(error, QStringLiteral("The end of the IP range is not a number 0-255"));
    } else {
        end = ipv4ToInt(right);
        if (!end)
            return refuse(error, QStringLiteral("The end of the IP range is not an address of four numbers 0-255"));
    }
    // Checked before the size, because size() of a backwards range would wrap to a huge count.
    if (*end < *start)
        return refuse(error, QStringLiteral("The IP range ends before it starts"));
    const IpRange range{*start, *end};
    if (range.size() > kMaxIpRangeSize)
        return refuse(error, QStringLiteral("The IP range covers %1 addresses; at most %2 can be scanned")
                                 .arg(range.size())
                                 .arg(kMaxIpRangeSize));
    return range;
}

} // namespace kestrine
