#pragma once

#include "network/http/RequestBody.h"
#include "network/server/ServerStateAccess.h"

#include "core/state/Container.h"
#include "core/records/Records.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

namespace kestrine {

// The receive session the server holds now, when it is the one with that id. Handlers re-read by
// id after every wait: a session that was closed meanwhile must not be confused with a new one.
std::optional<ReceiveSessionState> receiveSessionWithId(const ServerStateAccess &access, const QString &sessionId);

// Ends the receive session: none in the server state, its progress entry dropped, its idle clock
// stopped. With a sessionId only that session is closed, never a newer one.
void closeReceiveSession(ServerStateAccess &access, const std::optional<QString> &sessionId = std::nullopt);

// The sender gave up: status canceledBySender and the end time.
void cancelReceiveSessionBySender(ServerStateAccess &access);

// The preview text of the session's only file when the session holds exactly one text file.
std::optional<QString> receivedTextPreview(const ReceiveSessionState &session);

// The session end, after the answer of its last upload: closes it, then brings the user back to
// the home page and shows what arrived (snackbar with an action, or the viewer at once).
void onReceiveSessionDone(ServerStateAccess &access, const ReceiveSessionState &session);

// Closes a receive session whose uploads made no progress for Timings::receiveSessionIdleTimeout:
// a peer that opened a session and went away would otherwise block every later capture and offer
// with 409 until a restart. Uploads still waiting for body bytes then fail.
class ReceiveSessionGuard : public QObject {
    Q_OBJECT
public:
    explicit ReceiveSessionGuard(Container &container);

    // A session was opened: its idle clock starts.
    void watch(const QString &sessionId);
    // An upload of the session made progress: its idle clock starts over.
    void touch(const QString &sessionId);
    // A body being written for the session, failed when the session times out.
    void trackBody(const QString &sessionId, const std::shared_ptr<RequestBody> &body);
    // The session was closed.
    void forget(const QString &sessionId);

    bool isWatching(const QString &sessionId) const { return m_timer.isActive() && m_sessionId == sessionId; }

private:
    void expire();

    Container &m_container;
    QTimer m_timer;
    QString m_sessionId;
    std::vector<std::weak_ptr<RequestBody>> m_bodies;
};

extern const Provider<ReceiveSessionGuard> receiveSessionGuardProvider;

} // namespace kestrine
