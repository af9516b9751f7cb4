/*
 * Keeps the list of nearby devices, keyed by address, as state snapshots: each mutator copies the
 * current state, changes the copy and publishes it with setState, so observers see one change per
 * call. registerDevice is where probe answers enter the list. recheckNearbyDevices probes every
 * listed device at once through a TaskRunner and feeds each answer back into registerDevice or
 * removeDevice. The multicast methods read the service from the container.
 * restartMulticastListener checks the settings' multicastScan flag and whether the server state is
 * set before it re-checks and announces.
 */
#include "network/discovery/NearbyDevices.h"

#include "network/discovery/DiscoveryProbes.h"
#include "network/discovery/MulticastService.h"
#include "network/NetworkLogLine.h"
#include "network/server/ServerNotifier.h"

#include "core/state/CoreProviders.h"
#include "core/startup/LogText.h"
#include "core/startup/Logging.h"
#include "core/state/RunDetached.h"

#include <algorithm>

namespace kestrine {

void NearbyDevicesNotifier::addLog(const QString &text) { writeNetworkLog(m_ref, text); }

void NearbyDevicesNotifier::registerDevice(const Device &device)
{
    NearbyDevicesState next = state();
    const auto existing = std::find_if(next.devices.begin(), next.devices.end(),
                                       [&](const auto &entry) { return entry.second.fingerprint == device.fingerprint; });
    const bool known = existing != next.devices.end();
    // An identical entry returns before setState and the log, so re-probing an unchanged device
    // publishes nothing.
    if (known && existing->second == device)
        return;
    const QString alias = peerTextForLog(device.alias);
    QString line;
    // The device moved, so the old key is dropped first and the fingerprint stays listed once.
    if (known && existing->second.ip != device.ip) {
        line = QStringLiteral("[TCP] Updated %1, %2 => %3").arg(alias, existing->second.ip, device.ip);
        next.devices.remove(existing->first);
    } else {
        // Either the same address with other fields changed, or a fingerprint not seen before.
        line = (known ? QStringLiteral("[TCP] Updated %1, %2") : QStringLiteral("[TCP] Discovered %1, %2"))
                   .arg(alias, device.ip);
    }
    // Keyed by address, so any other device listed at this address is replaced.
    next.devices.insertOrAssign(device.ip, device);
    setState(std::move(next));
    addLog(line);
}

void NearbyDevicesNotifier::removeDevice(const QString &ip)
{
    // An unknown address returns without publishing an unchanged copy.
    if (!state().devices.contains(ip))
        return;
    NearbyDevicesState next = state();
    next.devices.remove(ip);
    setState(std::move(next));
}

void NearbyDevicesNotifier::clearDevices()
{
    NearbyDevicesState next = state();
    next.devices = {};
    setState(std::move(next));
}

void NearbyDevicesNotifier::setScanning(bool value)
{
    NearbyDevicesState next = state();
    next.scanningNow = value;
    setState(std::move(next));
}

void NearbyDevicesNotifier::setRunningIp(const QString &address, bool running)
{
    NearbyDevicesState next = state();
    if (running)
        next.runningIps.insert(address);
    else
        next.runningIps.erase(address);
    setState(std::move(next));
}

void NearbyDevicesNotifier::announceThisDevice()
{
    // Not awaited: the caller goes on at once, and a failure is only logged under the multicast
    // logger.
    runDetached(loggers::multicast, QStringLiteral("Announcement failed"),
                [&multicast = m_ref.read(multicastProvider)] { return multicast.sendAnnouncement(false); });
}

QCoro::Task<> NearbyDevicesNotifier::announceExit()
{
    // Awaited, unlike announceThisDevice, so the caller resumes only after the send has finished.
    co_await m_ref.read(multicastProvider).sendAnnouncement(true);
}

QCoro::Task<bool> NearbyDevicesNotifier::restartMulticastListener()
{
    MulticastService &multicast = m_ref.read(multicastProvider);
    // With multicast scanning off in the settings, the listener is only stopped and nothing is
    // re-checked here.
    if (!m_ref.read(settingsProvider).state().multicastScan) {
        co_await multicast.stopMulticastListener();
        co_return false;
    }
    // The start runs detached, so the re-check below does not wait for the listener to be up.
    runDetached(loggers::multicast, QStringLiteral("Starting the multicast listener failed"),
                [&multicast] { return multicast.startMulticastListener(); });
    // Re-checking and announcing happen only while the server state is set.
    if (m_ref.read(serverProvider).state()) {
        co_await recheckNearbyDevices();
        announceThisDevice();
    }
    co_return true;
}

QCoro::Task<> NearbyDevicesNotifier::recheckNearbyDevices()
{
    if (state().devices.isEmpty())
        co_return;
    using Check = std::pair<QString, std::optional<Device>>;
    // The probes are copied into each job, so no job refers to this coroutine's frame.
    const DiscoveryProbes probes = m_ref.read(discoveryProbesProvider);
    std::vector<TaskRunner<Check>::Job> jobs;
    for (const auto &[ip, device] : state().devices) {
        // The device is copied into the job because the listed state can change while the jobs
        // run.
        jobs.push_back([probes, device = device]() -> QCoro::Task<Check> {
            loggers::nearbyDevices.fine(QStringLiteral("Checking %1").arg(device.ip));
            std::optional<Device> answer =
                co_await probes.probeDeviceInfo(device.ip, device.port, true, device.fingerprint);
            co_return Check{device.ip, std::move(answer)};
        });
    }
    auto runner = TaskRunner<Check>::start(std::move(jobs));
    // Results arrive in completion order and each is applied at once, so the list changes while
    // the slower probes are still running.
    while (auto check = co_await runner->next()) {
        // A job that throws yields no result at all, so that device is neither updated nor
        // removed.
        if (check->second)
            registerDevice(*check->second);
        else
            removeDevice(check->first);
    }
}

const Provider<NearbyDevicesNotifier> nearbyDevicesProvider{
    "nearbyDevicesProvider", [](Container &c) { return std::make_shared<NearbyDevicesNotifier>(c); }};

} // namespace kestrine
