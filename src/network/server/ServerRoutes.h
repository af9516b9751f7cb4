#pragma once

#include "network/http/Router.h"
#include "network/server/RouteContext.h"

#include <QObject>

namespace kestrine {

// Registers the handlers of the wire protocol, each once per start with the binding of that
// start; adding a route is one line in registerRoutes plus its handler, in the folder of its
// concern.
class ServerRoutes : public QObject {
    Q_OBJECT
public:
    explicit ServerRoutes(ServerStateAccess &access) : m_access(access) {}

    void registerRoutes(Router &router, const ServerBinding &binding);

    // The approval page's verdict on the waiting pairing request; nothing when none waits or it
    // was answered already.
    void answerPairingRequest(bool approved);

signals:
    // A peer asked to be probed back (info with "announce"); emitted after its answer is out.
    void deviceAnnounced(const QString &ip);
    // A second start of this program asked this one to show its window.
    void showRequested();

private:
    ServerStateAccess &m_access;
};

} // namespace kestrine
