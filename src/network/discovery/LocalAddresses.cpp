/*
 * Finds this device's private IPv4 addresses and orders them for subnet scans. readLocalIps
 * collects addresses from interfaces that are up and running, keeps those isPrivateIpv4 accepts,
 * and passes them to orderLocalAddresses with no Wi-Fi address, which puts a preferred address
 * first and ".1" addresses last.
 */
#include "network/discovery/LocalAddresses.h"

#include "network/discovery/IpRange.h"

#include "core/startup/Logging.h"

#include <QNetworkInterface>

#include <algorithm>
#include <exception>

namespace kestrine {

bool isPrivateIpv4(const QString &address)
{
    const auto value = ipv4ToInt(address);
    if (!value)
        return false;
    const std::uint32_t a = *value >> 24, b = (*value >> 16) & 0xff;
    return a == 10 || (a == 192 && b == 168) || (a == 172 && b >= 16 && b <= 31);
}

QStringList orderLocalAddresses(const QStringList &addresses, const std::optional<QString> &wifiAddress)
{
    QStringList list;
    std::optional<QString> preferred;
    if (wifiAddress) {
        list << *wifiAddress;
        for (const QString &address : addresses) {
            if (!list.contains(address))
                list << address;
        }
        // A Wi-Fi address ending in ".1" gets no preference and sorts last with the other ".1"
        // addresses.
        if (!wifiAddress->endsWith(QLatin1String(".1")))
            preferred = wifiAddress;
    } else {
        list = addresses;
    }
    const auto priority = [&](const QString &address) {
        if (preferred && address == *preferred)
            return 10;
        return address.endsWith(QLatin1String(".1")) ? 0 : 1;
    };
    std::stable_sort(list.begin(), list.end(),
                     [&](const QString &a, const QString &b) { return priority(a) > priority(b); });
    return list;
}

QStringList readLocalIps()
{
    QStringList addresses;
    try {
        const auto interfaces = QNetworkInterface::allInterfaces();
        for (const QNetworkInterface &iface : interfaces) {
            const auto flags = iface.flags();
            if (flags.testFlag(QNetworkInterface::IsLoopBack) || !flags.testFlag(QNetworkInterface::IsUp) ||
                !flags.testFlag(QNetworkInterface::IsRunning))
                continue;
            for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
                const QString text = entry.ip().toString();
                if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol && isPrivateIpv4(text))
                    addresses << text;
            }
        }
    } catch (const std::exception &e) {
        loggers::networkInfo.log(LogLevel::Info, QStringLiteral("Failed to read the addresses of the network interfaces"),
                                 QString::fromUtf8(e.what()));
        // A failure part-way drops what was already collected, so the result is empty rather than
        // partial.
        addresses.clear();
    }
    return orderLocalAddresses(addresses, std::nullopt);
}

} // namespace kestrine
