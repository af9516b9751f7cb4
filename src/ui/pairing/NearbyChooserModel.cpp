/*
 * Feeds the "Add Device" chooser. Its rows are the nearby devices minus paired favorites, and they
 * are rebuilt whenever either of those notifiers changes. The scanning flag mirrors the nearby
 * state's scanningNow. Each action starts a detached task: a scan, a rescan, a pair request or the
 * address dialog. choose and lookupAddress emit closeRequested before starting theirs, so the
 * chooser closes first.
 */
#include "ui/pairing/NearbyChooserModel.h"

#include "ui/common/DialogHost.h"
#include "ui/common/KeyedListModel.h"
#include "ui/common/QmlModules.h"
#include "ui/common/UiContext.h"
#include "ui/devices/DeviceActions.h"
#include "ui/pairing/AddDeviceModel.h"

#include "network/discovery/DiscoveryService.h"
#include "network/discovery/NearbyDevices.h"
#include "network/pairing/PairingRequests.h"

#include "core/devices/FavoritesStore.h"
#include "core/startup/Logging.h"
#include "core/startup/Platform.h"
#include "core/state/RunDetached.h"

#include <QSet>

namespace kestrine {

namespace {
constexpr Logger log{"AddDevice"};
}

NearbyChooserModel::NearbyChooserModel(const UiContext &ui, QObject *parent)
    : QObject(parent), m_ui(ui), m_list(new KeyedListModel("ip", {"ip", "name", "deviceType"}, this))
{
    connect(&ui.container.read(nearbyDevicesProvider), &Notifier::changed, this, &NearbyChooserModel::follow);
    connect(&ui.container.read(favoritesProvider), &Notifier::changed, this, &NearbyChooserModel::follow);
    // Fills the rows at once, so devices already known show before any change arrives.
    follow();
}

QObject *NearbyChooserModel::devices() const { return m_list; }

// Rebuilds every row on each call. A device is left out when its fingerprint matches a favorite's.
// On mobile, Android and iOS devices are left out too, since capture of them is not offered there.
void NearbyChooserModel::follow()
{
    const NearbyDevicesState &nearby = m_ui.container.read(nearbyDevicesProvider).state();
    QSet<QString> paired;
    for (const FavoriteDevice &record : m_ui.container.read(favoritesProvider).state())
        paired.insert(record.fingerprint);
    const bool mobile = isMobile();
    QList<QVariantMap> rows;
    for (const auto &[ip, device] : nearby.devices) {
        if (paired.contains(device.fingerprint))
            continue;
        if (mobile && (device.deviceType == DeviceType::android || device.deviceType == DeviceType::ios))
            continue;
        rows << QVariantMap{{QStringLiteral("ip"), device.ip},
                            {QStringLiteral("name"), device.alias},
                            {QStringLiteral("deviceType"), static_cast<int>(device.deviceType)}};
    }
    m_list->setRows(std::move(rows));
    // scanningChanged fires only when the flag actually flips.
    if (nearby.scanningNow != m_scanning) {
        m_scanning = nearby.scanningNow;
        emit scanningChanged();
    }
}

void NearbyChooserModel::dialogShown()
{
    runDetached(log, QStringLiteral("Scanning failed"),
                [&ref = m_ui.container] { return ref.read(discoveryServiceProvider).scanNearbyDevices(false); });
}

void NearbyChooserModel::rescan()
{
    runDetached(log, QStringLiteral("Scanning failed"), [&ref = m_ui.container] { return rescanNearbyDevices(ref); });
}

// Goes from the row's ip back to the current nearby state. A device that vanished since the row
// was shown makes the tap do nothing.
void NearbyChooserModel::choose(int row)
{
    const QString ip = m_list->get(row).value(QStringLiteral("ip")).toString();
    const Device *found = m_ui.container.read(nearbyDevicesProvider).state().devices.value(ip);
    if (!found)
        return;
    // A copy, so the task keeps its own Device rather than a pointer into state that a later
    // change may replace.
    const Device device = *found;
    emit closeRequested();
    runDetached(log, QStringLiteral("Pairing failed"),
                [&ref = m_ui.container, device] { return sendPairRequest(ref, device, false); });
}

// Closes the chooser, then opens the address dialog as its own detached task.
void NearbyChooserModel::lookupAddress()
{
    emit closeRequested();
    runDetached(log, QStringLiteral("The address dialog failed"), [&ui = m_ui] { return addDeviceByAddress(ui); });
}

QCoro::Task<> chooseNearbyDevice(const UiContext &ui)
{
    QVariantMap properties;
    properties.insert(QStringLiteral("model"), QVariant::fromValue<QObject *>(new NearbyChooserModel(ui)));
    co_await ui.dialogs.open(qmlFile(QStringLiteral("Pairing"), QStringLiteral("ChooseNearbyDeviceDialog.qml")), properties);
}

} // namespace kestrine
