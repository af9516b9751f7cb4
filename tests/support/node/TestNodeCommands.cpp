/*
 * Answers the test node's stdin commands with one JSON line each on stdout. countProbes swaps the
 * container's discovery probes for a wrapper around the real probe that counts calls and how many
 * run at once. scan and scan-range reset those counters, await the scan, and report the counters
 * with the elapsed time and the nearby devices. announce, exit, scan-range and scan start
 * coroutines that reply when they finish, so their answers can arrive after those of later
 * commands.
 */
#include "support/node/TestNodeCommands.h"

#include "network/DiscoveryProbes.h"
#include "network/DiscoveryService.h"
#include "network/MulticastService.h"
#include "network/NearbyDevices.h"
#include "network/NetworkLog.h"

#include "core/CoreProviders.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QUdpSocket>

#include <iostream>

namespace kestrine {

namespace {

// One entry per nearby device, keyed by its address, in the map's order.
nlohmann::ordered_json devicesOf(Container &c)
{
    auto list = nlohmann::ordered_json::array();
    for (const auto &[ip, device] : c.read(nearbyDevicesProvider).state().devices)
        list.push_back({{"ip", ip.toStdString()},
                        {"port", device.port},
                        {"fingerprint", device.fingerprint.toStdString()},
                        {"alias", device.alias.toStdString()}});
    return list;
}

} // namespace

void TestNodeCommands::reply(const nlohmann::ordered_json &answer)
{
    // std::endl flushes, so a reader waiting line by line gets each answer at once.
    std::cout << answer.dump() << std::endl;
}

void TestNodeCommands::countProbes()
{
    auto probes = std::make_shared<DiscoveryProbes>(peerDiscoveryProbes(m_ref));
    const DiscoveryProbes::Probe real = probes->probeDevice;
    // The inner coroutine takes everything as parameters rather than captures: a lambda's captures
    // live in the lambda object, which is gone once this outer lambda returns, while parameters
    // are copied into the coroutine frame.
    probes->probeDevice = [this, real](QString ip, std::int64_t port, bool announce, std::optional<QString> expected) {
        return [](TestNodeCommands *self, DiscoveryProbes::Probe probe, QString ip, std::int64_t port, bool announce,
                  std::optional<QString> expected) -> QCoro::Task<std::optional<Device>> {
            ++self->m_probes;
            // Counted before the await and released after it, so three probes started before any
            // finishes give inFlight 3 and peak 3.
            self->m_peakInFlight = std::max(self->m_peakInFlight, ++self->m_inFlight);
            auto task = probe(ip, port, announce, expected);
            std::optional<Device> device = co_await std::move(task);
            --self->m_inFlight;
            co_return device;
        }(this, real, std::move(ip), port, announce, std::move(expected));
    };
    m_ref.overrideWith(discoveryProbesProvider, probes);
}

// devices | log | announce | exit | quit | datagram <text> | scan-range <range> | scan [skip]
void TestNodeCommands::run(const QString &line)
{
    const QString cmd = line.section(' ', 0, 0);
    const QString arg = line.section(' ', 1);
    if (cmd == "devices") {
        reply({{"cmd", "devices"}, {"devices", devicesOf(m_ref)}});
    } else if (cmd == "log") {
        auto lines = nlohmann::ordered_json::array();
        for (const LogEntry &entry : m_ref.read(networkLogProvider).state())
            lines.push_back(entry.log.toStdString());
        reply({{"cmd", "log"}, {"lines", lines}});
    } else if (cmd == "announce" || cmd == "exit") {
        // Replies only after sendAnnouncement completes; exit passes true.
        [](TestNodeCommands *self, Container &c, bool exit) -> QCoro::Task<> {
            co_await c.read(multicastProvider).sendAnnouncement(exit);
            self->reply({{"cmd", exit ? "exit" : "announce"}});
        }(this, m_ref, cmd == "exit");
    } else if (cmd == "datagram") {
        // A raw datagram to the group and port of the settings, as a foreign program would send it.
        const SettingsState &s = m_ref.read(settingsProvider).state();
        QUdpSocket socket;
        socket.bind(QHostAddress::AnyIPv4, 0);
        // Sent to multicastPort, or to the server port when that is unset; sent is the byte count,
        // or -1 when writing failed.
        const qint64 sent = socket.writeDatagram(arg.toUtf8(), QHostAddress(s.multicastGroup),
                                                 quint16(s.multicastPort.value_or(s.port)));
        reply({{"cmd", "datagram"}, {"sent", sent}});
    } else if (cmd == "scan-range") {
        [](TestNodeCommands *self, Container &c, QString range) -> QCoro::Task<> {
            // Only the count and the peak are reset; m_inFlight is left alone so probes still
            // running from before stay balanced.
            self->m_probes = self->m_peakInFlight = 0;
            QElapsedTimer timer;
            timer.start();
            const std::int64_t port = c.read(settingsProvider).state().port;
            const bool done = co_await c.read(nearbyDevicesProvider).scanAddressRange({}, port, range);
            self->reply({{"cmd", "scan-range"},
                         {"done", done},
                         {"probes", self->m_probes},
                         {"peak", self->m_peakInFlight},
                         {"ms", timer.elapsed()},
                         {"devices", devicesOf(c)}});
        }(this, m_ref, arg);
    } else if (cmd == "scan") {
        // Only the word skip turns the subnet scan off; any other argument leaves it on.
        [](TestNodeCommands *self, Container &c, bool skipSubnetScan) -> QCoro::Task<> {
            self->m_probes = self->m_peakInFlight = 0;
            QElapsedTimer timer;
            timer.start();
            co_await c.read(discoveryServiceProvider).scanNearbyDevices(skipSubnetScan);
            self->reply({{"cmd", "scan"},
                         {"probes", self->m_probes},
                         {"peak", self->m_peakInFlight},
                         {"ms", timer.elapsed()},
                         {"devices", devicesOf(c)}});
        }(this, m_ref, arg == "skip");
    } else if (cmd == "quit") {
        reply({{"cmd", "quit"}});
        // The answer is written before the event loop is told to stop.
        QCoreApplication::exit(0);
    } else {
        reply({{"cmd", cmd.toStdString()}, {"error", "unknown command"}});
    }
}

} // namespace kestrine
