#pragma once

#include "network/http/HttpMessage.h"
#include "network/http/Router.h"
#include "network/server/ServerStateAccess.h"

#include "core/records/Codecs.h"

#include <QObject>

#include <qcoro/qcorotask.h>

namespace kestrine {

// What the handlers are bound to at server start; a new name or port needs a restart.
struct ServerBinding {
    QString alias;
    QString fingerprint;
    std::int64_t port = 0;
};

// The handlers of the wire protocol. Each is registered once per start with the binding of that
// start; adding a route is one line in registerRoutes plus its handler.
class ServerRoutes : public QObject {
    Q_OBJECT
public:
    explicit ServerRoutes(ServerStateAccess &access) : m_access(access) {}

    void registerRoutes(Router &router, const ServerBinding &binding);

    QCoro::Task<HttpResponse> handleInfo(HttpRequest &request, const ServerBinding &binding);
    QCoro::Task<HttpResponse> handleCaptureRequest(HttpRequest &request, const ServerBinding &binding);
    QCoro::Task<HttpResponse> handleNotify(HttpRequest &request, const ServerBinding &binding);
    QCoro::Task<HttpResponse> handlePrepareUpload(HttpRequest &request, const ServerBinding &binding);
    QCoro::Task<HttpResponse> handleUpload(HttpRequest &request, const ServerBinding &binding);
    QCoro::Task<HttpResponse> handleCancel(HttpRequest &request, const ServerBinding &binding);
    QCoro::Task<HttpResponse> handleHelloRequest(HttpRequest &request, const ServerBinding &binding);
    QCoro::Task<HttpResponse> handlePairRequest(HttpRequest &request, const ServerBinding &binding);

    // The approval page's verdict on the waiting pairing request; nothing when none waits or it
    // was answered already.
    void answerPairingRequest(bool approved);
    QCoro::Task<HttpResponse> handleShow(HttpRequest &request, const ServerBinding &binding);

    // This device as its server describes itself to peers.
    RegisterDto ownRegisterDto(const ServerBinding &binding) const;

signals:
    // A peer asked to be probed back (info with "announce"); emitted after its answer is out.
    void deviceAnnounced(const QString &ip);
    // A second start of this program asked this one to show its window.
    void showRequested();

private:
    ServerStateAccess &m_access;
};

} // namespace kestrine
