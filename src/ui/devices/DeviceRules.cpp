/*
 * Pure functions that work out what device cards, monitor choices, receive progress and the type
 * filter show, from the records and flags passed in; none of them keep state.
 */
#include "ui/devices/DeviceRules.h"

#include "core/records/Enums.h"

#include <algorithm>
#include <cmath>

namespace kestrine {

QString deviceCardLabel(const Device &device, const std::optional<FavoriteDevice> &record)
{
    // Example: a record named Desk with no pairId gives "Desk *"; no record and the alias Laptop
    // gives "Laptop *".
    const QString name = record ? record->displayName() : device.alias;
    const bool paired = record && record->pairId.has_value();
    return paired ? name : name + QStringLiteral(" *");
}

QString deviceModelText(const Device &device, const QStringList &deviceTypeNames)
{
    // An empty model counts as none; a type index past the list of names gives an empty string.
    if (device.deviceModel && !device.deviceModel->isEmpty())
        return *device.deviceModel;
    return deviceTypeNames.value(static_cast<qsizetype>(enumIndex(device.deviceType)));
}

std::optional<int> deviceCardMonitor(std::int64_t captureMode, const Device &device,
                                     const std::optional<FavoriteDevice> &record)
{
    if (captureMode != 0 || !record || device.monitorCount.value_or(0) < 2)
        return std::nullopt;
    // Example with 2 monitors: a record monitor of 3 gives 0, and 1 stays 1.
    const std::int64_t monitor = record->monitor.value_or(0);
    // A monitor the device no longer has (it was unplugged) reads as the first.
    return monitor < 0 || monitor >= *device.monitorCount ? 0 : static_cast<int>(monitor);
}

int nextMonitor(int monitor, std::int64_t monitorCount)
{
    // With 3 monitors: 0 gives 1, 1 gives 2, 2 gives 0; a count of 0 or 1 always gives 0.
    return monitor + 1 >= monitorCount ? 0 : monitor + 1;
}

std::optional<int> thisDeviceMonitor(std::optional<int> selected, std::optional<std::int64_t> monitorCount)
{
    if (monitorCount.value_or(0) < 2)
        return std::nullopt;
    if (!selected || *selected < 0 || *selected >= *monitorCount)
        return 0;
    return selected;
}

std::optional<double> receiveProgress(const std::optional<ReceiveSessionState> &session,
                                      const TransferProgress &progress, const QString &ip)
{
    if (!session || session->sender.ip != ip)
        return std::nullopt;
    const auto fractions = progress.find(session->sessionId);
    // Example: a 1000-byte file at 0.5 and a 3000-byte file at 1.0 give 3500 / 4000 = 0.875.
    double total = 0;
    double done = 0;
    for (const auto &[fileId, file] : session->files) {
        // Skipped files are left out of the total, but their bytes still count toward done.
        if (file.status != FileStatus::skipped)
            total += static_cast<double>(file.file.size);
        double fraction = 0;
        if (fractions != progress.end()) {
            const auto it = fractions->second.find(fileId);
            if (it != fractions->second.end())
                fraction = it->second;
        }
        // Each file's bytes are rounded: a 1000-byte file at 0.3333 adds 333.
        done += std::round(fraction * static_cast<double>(file.file.size));
    }
    if (total <= 0)
        return 0.0;
    // A skipped file still moving, or a fraction past 1, must not push the bar past its end.
    return std::clamp(done / total, 0.0, 1.0);
}

bool showNoDevicesIllustration(bool anyDeviceShown, bool desktop, bool thisDeviceHidden, bool scanning)
{
    // Example: a desktop whose own card is shown with no scan running gives false, since that card
    // fills the space.
    return !anyDeviceShown && (!desktop || thisDeviceHidden || scanning);
}

QList<DeviceType> filterDeviceTypes(bool desktop)
{
    QList<DeviceType> types{DeviceType::mac, DeviceType::windows, DeviceType::linux};
    if (desktop)
        types << DeviceType::thisDevice;
    return types;
}

QList<DeviceType> toggleHiddenType(QList<DeviceType> hidden, DeviceType type)
{
    // removeAll returns how many entries it removed; 0 means the type was shown, so it is hidden
    // by appending it, and any duplicate entries all go at once.
    if (hidden.removeAll(type) == 0)
        hidden << type;
    return hidden;
}

} // namespace kestrine
