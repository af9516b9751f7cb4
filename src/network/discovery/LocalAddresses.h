#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kestrine {

// 10/8, 172.16/12 and 192.168/16, for a strict dotted quad; false for anything else.
bool isPrivateIpv4(const QString &address);

// The preferred address first (the Wi-Fi address unless it ends in ".1"), addresses ending in ".1"
// (usually a router or a host-only network) last, the rest in the order given; duplicates of the
// Wi-Fi address dropped.
QStringList orderLocalAddresses(const QStringList &addresses, const std::optional<QString> &wifiAddress);

// This device's private IPv4 addresses on interfaces that are up, loopback excluded, ordered.
// Linux has no Wi-Fi address query: no address is preferred, so ".1" addresses simply sort last.
QStringList readLocalIps();

} // namespace kestrine
