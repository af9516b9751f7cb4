/*
 * Scan steps that turn candidate addresses into probe jobs through startProbes and pass every
 * answer to registerResults, which registers it. Addresses already listed, or named in skip, are
 * left out. Subnet scans keep the last runner per local address in m_runningScans. They mark the
 * address in runningIps for the scan's duration, so a second runSubnetScan for the same address
 * returns at once.
 */
#include "network/discovery/NearbyDevices.h"

#include "network/discovery/DiscoveryProbes.h"
#include "network/discovery/IpRange.h"

#include "core/startup/Logging.h"

#include <set>

namespace kestrine {

QCoro::Task<> NearbyDevicesNotifier::registerResults(std::shared_ptr<ProbeRunner> runner)
{
    // The outer optional ends the loop when the runner closes; an inner empty optional is a probe
    // that found no device and is skipped.
    while (auto result = co_await runner->next()) {
        if (*result)
            registerDevice(**result);
    }
}

std::shared_ptr<ProbeRunner> NearbyDevicesNotifier::startProbes(const QStringList &addresses, std::int64_t port)
{
    const DiscoveryProbes probes = m_ref.read(discoveryProbesProvider);
    std::vector<ProbeRunner::Job> jobs;
    jobs.reserve(static_cast<std::size_t>(addresses.size()));
    for (const QString &address : addresses)
        jobs.push_back([probes, address, port] { return probes.probeDevice(address, port, true, std::nullopt); });
    return ProbeRunner::start(std::move(jobs));
}

QCoro::Task<> NearbyDevicesNotifier::scanFavorites(FavoriteDevices records)
{
    const DiscoveryProbes probes = m_ref.read(discoveryProbesProvider);
    std::set<QString> seenIps;
    std::vector<ProbeRunner::Job> jobs;
    for (const FavoriteDevice &record : records) {
        // One record per address: the first with that address decides whose device is expected there.
        if (!seenIps.insert(record.ip).second || state().devices.contains(record.ip))
            continue;
        jobs.push_back([probes, record] { return probes.probeDevice(record.ip, record.port, true, record.fingerprint); });
    }
    // With nothing to probe, no runner is started.
    if (jobs.empty())
        co_return;
    co_await registerResults(ProbeRunner::start(std::move(jobs)));
}

QCoro::Task<bool> NearbyDevicesNotifier::scanAddressRange(QStringList skip, std::int64_t port, QString text)
{
    QString error;
    const auto range = parseIpRange(text, &error);
    if (!range) {
        loggers::nearbyDevices.warning(QStringLiteral("IP range not scanned"), error);
        co_return false;
    }
    QStringList candidates;
    for (std::uint64_t i = 0; i < range->size(); ++i) {
        const QString address = range->at(i);
        if (!skip.contains(address) && !state().devices.contains(address))
            candidates << address;
    }
    // False also when every address is skipped or already listed, so the caller falls back to the
    // /24 scans.
    if (candidates.isEmpty())
        co_return false;
    co_await registerResults(startProbes(candidates, port));
    co_return true;
}

std::shared_ptr<ProbeRunner> NearbyDevicesNotifier::scanSubnet(const QString &address, std::int64_t port,
                                                               const QStringList &skip)
{
    const QString prefix = address.section(QLatin1Char('.'), 0, 2);
    QStringList candidates;
    for (int i = 0; i <= 255; ++i) {
        const QString candidate = prefix + QLatin1Char('.') + QString::number(i);
        if (candidate != address && !skip.contains(candidate) && !state().devices.contains(candidate))
            candidates << candidate;
    }
    // Its own server refuses it with 412: the probe yields nothing and the runner ends.
    if (candidates.isEmpty())
        candidates << address;
    // Cancelling lets the older runner's queued jobs still run, but its results end once one of
    // its workers runs out of jobs.
    if (auto previous = m_runningScans.find(address); previous != m_runningScans.end())
        previous->second->cancel();
    auto runner = startProbes(candidates, port);
    // Overwriting the entry releases only the map's share; the old runner lives on while its
    // workers or consumer hold it.
    m_runningScans[address] = runner;
    return runner;
}

QCoro::Task<> NearbyDevicesNotifier::runSubnetScan(QStringList skip, QString address, std::int64_t port)
{
    // A scan for this address is still running, so this call does nothing.
    if (state().runningIps.count(address))
        co_return;
    setRunningIp(address, true);
    // The flag is cleared on an exception too, or every later scan of this address would return at
    // once.
    try {
        co_await registerResults(scanSubnet(address, port, skip));
    } catch (...) {
        setRunningIp(address, false);
        throw;
    }
    setRunningIp(address, false);
}

} // namespace kestrine
