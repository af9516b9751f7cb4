#pragma once

// A container for discovery tests: preferences in a temporary folder, an identity, fast timings,
// and peer probes replaced by a table of fake devices that counts what it is asked.

#include "network/discovery/DiscoveryProbes.h"
#include "network/NetworkLog.h"

#include "support/TestContainer.h"
#include "support/TestIdentity.h"

#include <QTemporaryDir>

#include <qcoro/qcorotimer.h>

#include <map>
#include <memory>

namespace kestrine::test {

// Answers probes from a table: a known address answers with its device after `delay`, any other
// yields none after `delay`. Records every probe and the most that were at work at once.
struct FakePeers {
    struct Call {
        QString ip;
        std::int64_t port;
        bool announce;
        std::optional<QString> expectedFingerprint;
    };
    std::map<QString, Device> devices;
    std::chrono::milliseconds delay{5};
    QList<Call> calls;
    int inFlight = 0;
    int peakInFlight = 0;

    QStringList probedIps() const
    {
        QStringList ips;
        for (const Call &call : calls)
            ips << call.ip;
        return ips;
    }

    DiscoveryProbes probes()
    {
        DiscoveryProbes p;
        p.probeDevice = [this](QString ip, std::int64_t port, bool announce, std::optional<QString> expected) {
            return answer(this, std::move(ip), port, announce, std::move(expected));
        };
        p.probeDeviceInfo = p.probeDevice;
        p.sendHello = [this](QString ip, std::int64_t port, std::optional<QString> expected) {
            return answer(this, std::move(ip), port, false, std::move(expected));
        };
        return p;
    }

private:
    static QCoro::Task<std::optional<Device>> answer(FakePeers *self, QString ip, std::int64_t port, bool announce,
                                                     std::optional<QString> expected)
    {
        self->calls.append({ip, port, announce, expected});
        self->peakInFlight = std::max(self->peakInFlight, ++self->inFlight);
        co_await QCoro::sleepFor(self->delay);
        --self->inFlight;
        const auto it = self->devices.find(ip);
        if (it == self->devices.end() || (expected && *expected != it->second.fingerprint))
            co_return std::nullopt;
        co_return it->second;
    }
};

inline Device device(const QString &ip, const QString &fingerprint, const QString &alias = QStringLiteral("Peer"),
                     DeviceType type = DeviceType::linux, std::int64_t port = 49283)
{
    return Device{ip, port, fingerprint, alias, QStringLiteral("Linux"), type, std::nullopt};
}

// 40 hex digits made from a small number, so tests can name many devices.
inline QString fingerprintOf(int n) { return QStringLiteral("%1").arg(n, 40, 16, QLatin1Char('0')); }

struct DiscoveryFixture {
    QTemporaryDir dir;
    Container container;
    FakePeers peers;

    explicit DiscoveryFixture(bool fakeProbes = true)
    {
        auto timings = std::make_shared<Timings>();
        timings->announcementProbeDelay = std::chrono::milliseconds(20);
        timings->multicastStopPoll = std::chrono::milliseconds(5);
        timings->shortClientTimeout = std::chrono::milliseconds(500);
        timings->shortAnswerTimeout = std::chrono::milliseconds(1000);
        DeviceSetup setup;
        setup.identity = ownIdentity();
        setup.timings = timings;
        setUpContainer(container, dir.filePath(QStringLiteral("preferences.json")), setup);
        if (fakeProbes)
            container.overrideWith(discoveryProbesProvider, std::make_shared<DiscoveryProbes>(peers.probes()));
    }

    QStringList networkLog()
    {
        QStringList lines;
        for (const LogEntry &entry : container.read(networkLogProvider).state())
            lines << entry.log;
        return lines;
    }
};

} // namespace kestrine::test
