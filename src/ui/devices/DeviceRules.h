#pragma once

#include "network/transfers/TransferProgress.h"

#include "core/records/Records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrine {

// What a device card, a tile and the device-type filter show, decided from the records alone.

// The card's title: the record's edited name, else its alias, else the device's alias; " *" marks
// a device that is not paired (no record, or a record without a pairing id).
QString deviceCardLabel(const Device &device, const std::optional<FavoriteDevice> &record);

// The card's subtitle before the address: the model, else the type's name.
QString deviceModelText(const Device &device, const QStringList &deviceTypeNames);

// The monitor a paired device's card offers: only in screen mode (0), for a device with at least
// two monitors, and only with a record; the record's monitor, else (none, or one the device does
// not have) the first.
std::optional<int> deviceCardMonitor(std::int64_t captureMode, const Device &device,
                                     const std::optional<FavoriteDevice> &record);

// The monitor after `monitor`, back to the first after the last.
int nextMonitor(int monitor, std::int64_t monitorCount);

// This device's monitor choice kept valid: none with fewer than two monitors, the first in place
// of none or of one that no longer exists.
std::optional<int> thisDeviceMonitor(std::optional<int> selected, std::optional<std::int64_t> monitorCount);

// The share of a receive session from `ip` that has arrived: every file's bytes so far over the
// size of the files that are not skipped; 0 when that size is 0; never above 1. None when no
// session from that address runs.
std::optional<double> receiveProgress(const std::optional<ReceiveSessionState> &session,
                                      const TransferProgress &progress, const QString &ip);

// The "no devices" placeholder stands above the list when no device is shown and this device's
// card is not there alone to fill the space (not a desktop, or its type hidden) or a scan runs.
bool showNoDevicesIllustration(bool anyDeviceShown, bool desktop, bool thisDeviceHidden, bool scanning);

// The filter's entries, in order: Mac, Windows, Linux, and on the desktop This Device (after a
// divider).
QList<DeviceType> filterDeviceTypes(bool desktop);
// A tap on an entry: a hidden type is shown again, a shown one is hidden (appended).
QList<DeviceType> toggleHiddenType(QList<DeviceType> hidden, DeviceType type);

} // namespace kestrine
