#include "network/server/SingleInstance.h"

#include "network/client/PeerHttpClients.h"
#include "network/client/PeerUrls.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <qcoro/qcoroabstractsocket.h>

namespace kestrine {

QCoro::Task<bool> askRunningInstanceToShow(StoredSecurityContext identity, std::int64_t port, Timings timings)
{
    try {
        if (port < 0 || port > 65535)
            co_return false;
        // Whether anyone listens is known at once on loopback; only then is the answer waited for.
        QTcpSocket probe;
        if (!co_await qCoro(probe).connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(port),
                                                 QIODevice::ReadWrite, timings.singleInstanceTimeout))
            co_return false;
        probe.abort();
        auto client = createSingleInstanceClient(identity, timings);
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
