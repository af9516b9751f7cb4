/*
 * Runs the discovery commands of the headless test node. run matches the command name, starts the
 * work and answers through the NodeReply callback; it returns false for a name it does not know.
 * The asynchronous commands are coroutines that are called at once, take the container and the
 * reply as parameters, and answer later from the event loop. countProbes must come before any scan
 * it is meant to measure. It wraps the peer probe to count every probe and the peak number running
 * at once, and the scan commands reset these counters and report them with the elapsed time and
 * the devices found.
 */
#include "support/node/DiscoveryCommands.h"

#include "network/discovery/DiscoveryProbes.h"
#include "network/discovery/DiscoveryService.h"
#include "network/discovery/MulticastService.h"
#include "network/discovery/NearbyDevices.h"

#include "core/state/CoreProviders.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QUdpSocket>

namespace kestrine {

namespace {

// One JSON object per nearby device, keyed by ip, in the order the state's map iterates.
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

void DiscoveryCommands::countProbes()
{
    // Starts from the real peer probes so that only probeDevice changes; real is copied first so
    // that the wrapper calls the original and not itself.
    auto probes = std::make_shared<DiscoveryProbes>(peerDiscoveryProbes(m_ref));
    const DiscoveryProbes::Probe real = probes->probeDevice;
    probes->probeDevice = [this, real](QString ip, std::int64_t port, bool announce, std::optional<QString> expected) {
        // The inner coroutine lambda captures nothing and takes its values as parameters, so they
        // live in the coroutine frame after the outer lambda returns; lambda captures would dangle
        // after the first suspension.
        return [](DiscoveryCommands *self, DiscoveryProbes::Probe probe, QString probedIp, std::int64_t probedPort,
                  bool announcing, std::optional<QString> fingerprint) -> QCoro::Task<std::optional<Device>> {
            ++self->m_probes;
            // The increment counts this probe before the comparison: with three probes already
            // waiting, the fourth raises the peak to 4.
            self->m_peakInFlight = std::max(self->m_peakInFlight, ++self->m_inFlight);
            std::optional<Device> device = co_await probe(probedIp, probedPort, announcing, fingerprint);
            --self->m_inFlight;
            co_return device;
        }(this, real, std::move(ip), port, announce, std::move(expected));
    };
    m_ref.overrideWith(discoveryProbesProvider, probes);
}

bool DiscoveryCommands::run(const QString &cmd, const QString &arg, const NodeReply &reply)
{
    if (cmd == QLatin1String("devices")) {
        reply({{"cmd", "devices"}, {"devices", devicesOf(m_ref)}});
    } else if (cmd == QLatin1String("announce") || cmd == QLatin1String("exit")) {
        // Without captures, the container reference and the reply are copied into the frame as
        // parameters and stay valid until the answer is sent.
        [](Container &c, bool exit, NodeReply answer) -> QCoro::Task<> {
            co_await c.read(multicastProvider).sendAnnouncement(exit);
            answer({{"cmd", exit ? "exit" : "announce"}});
        }(m_ref, cmd == QLatin1String("exit"), reply);
    } else if (cmd == QLatin1String("datagram")) {
        // A raw datagram to the group and port of the settings, as a foreign program would send it.
        const SettingsState &s = m_ref.read(settingsProvider).state();
        QUdpSocket socket;
        socket.bind(QHostAddress::AnyIPv4, 0);
        // The multicast port falls back to the server port when it is not set.
        const qint64 sent = socket.writeDatagram(arg.toUtf8(), QHostAddress(s.multicastGroup),
                                                 quint16(s.multicastPort.value_or(s.port)));
        // sent is -1 if the write failed, otherwise the number of bytes written.
        reply({{"cmd", "datagram"}, {"sent", sent}});
    } else if (cmd == QLatin1String("scan-range")) {
        [](DiscoveryCommands *self, Container &c, QString range, NodeReply answer) -> QCoro::Task<> {
            // Reset before each scan, so probes and peak cover this scan alone; without
            // countProbes both stay 0.
            self->m_probes = self->m_peakInFlight = 0;
            QElapsedTimer timer;
            timer.start();
            const std::int64_t port = c.read(settingsProvider).state().port;
            // The range text goes to scanAddressRange as it is; done is whatever that call
            // reports.
            const bool done = co_await c.read(nearbyDevicesProvider).scanAddressRange({}, port, range);
            answer({{"cmd", "scan-range"},
                    {"done", done},
                    {"probes", self->m_probes},
                    {"peak", self->m_peakInFlight},
                    {"ms", timer.elapsed()},
                    {"devices", devicesOf(c)}});
        }(this, m_ref, arg, reply);
    } else if (cmd == QLatin1String("scan")) {
        [](DiscoveryCommands *self, Container &c, bool skipSubnetScan, NodeReply answer) -> QCoro::Task<> {
            self->m_probes = self->m_peakInFlight = 0;
            QElapsedTimer timer;
            timer.start();
            co_await c.read(discoveryServiceProvider).scanNearbyDevices(skipSubnetScan);
            answer({{"cmd", "scan"},
                    {"probes", self->m_probes},
                    {"peak", self->m_peakInFlight},
                    {"ms", timer.elapsed()},
                    {"devices", devicesOf(c)}});
        }(this, m_ref, arg == QLatin1String("skip"), reply);
    } else {
        return false;
    }
    return true;
}

} // namespace kestrine
