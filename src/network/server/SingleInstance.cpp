/*
 * Lets a second start check whether a copy already serves on a loopback port and ask it to show
 * its window. A raw socket first checks that something listens. Only then is an HTTPS request sent
 * to the show route, carrying the application token and expecting this device's own certificate
 * hash.
 */
#include "network/server/SingleInstance.h"

#include "network/client/PeerHttpClients.h"
#include "network/client/PeerUrls.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <chrono>

namespace kestrine {

namespace {
constexpr std::chrono::milliseconds kProbeLook{5};
} // namespace

QCoro::Task<bool> askRunningInstanceToShow(StoredSecurityContext identity, std::int64_t port, Timings timings,
                                           const StopSource &stop)
{
    try {
        // A port outside the valid range cannot be probed and simply answers false.
        if (port < 0 || port > 65535)
            co_return false;
        // Whether anyone listens is known at once on loopback; only then is the answer waited for.
        // Looked at in short sleeps that a stop ends (the program may quit right then).
        QTcpSocket probe;
        probe.connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(port));
        const auto deadline = std::chrono::steady_clock::now() + timings.singleInstanceTimeout;
        while (probe.state() != QAbstractSocket::ConnectedState && probe.state() != QAbstractSocket::UnconnectedState
               && std::chrono::steady_clock::now() < deadline)
            co_await sleepFor(kProbeLook, stop);
        if (probe.state() != QAbstractSocket::ConnectedState)
            co_return false;
        // The probe only tested for a listener; it is dropped before the request opens its own
        // connection.
        probe.abort();
        auto client = createSingleInstanceClient(identity, timings);
        // A stop also ends the HTTP client's request.
        QObject::connect(&stop, &StopSource::stopRequested, client.get(), &PeerHttpClient::stop);
        PeerRequest request{buildPeerUrl(ApiRoute::show, QStringLiteral("127.0.0.1"), port,
                                         {{QStringLiteral("token"), kApplicationId}}),
                            identity.certificateHash, nullptr};
        const PeerResponse response = co_await client->postJson(std::move(request), QByteArrayLiteral("{}"));
        co_return response.ok();
    } catch (const std::exception &) {
        co_return false;
    }
}

} // namespace kestrine
