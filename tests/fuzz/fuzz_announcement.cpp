// The multicast announcement as it arrives from anyone on the LAN: a datagram is read, ignored or
// refused as not UTF-8, never more; what is read has a well-formed fingerprint that is not ours and
// a port 1-65535 (or none for leaving), and reads back the same once built again.

#include "network/discovery/MulticastService.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace kestrine;

namespace {
void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool lowerHex(const QString &text)
{
    for (const QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    return true;
}

const QString kOwnFingerprint = QStringLiteral("00112233445566778899aabbccddeeff00112233");
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray payload(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    std::optional<MulticastAnnouncement> announcement;
    try {
        announcement = parseMulticastDatagram(payload, kOwnFingerprint);
    } catch (const MulticastDatagramError &) {
        return 0;
    }
    if (!announcement)
        return 0;
    check(announcement->fingerprint.size() == 40 && lowerHex(announcement->fingerprint));
    check(announcement->fingerprint != kOwnFingerprint);
    if (announcement->port)
        check(*announcement->port >= 1 && *announcement->port <= 65535);
    const QByteArray rebuilt =
        buildAnnouncement(announcement->fingerprint, announcement->port.value_or(0), !announcement->port);
    check(parseMulticastDatagram(rebuilt, kOwnFingerprint) == announcement);
    return 0;
}
