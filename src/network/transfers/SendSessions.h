#pragma once

#include "core/state/Container.h"
#include "core/records/OrderedMap.h"
#include "core/records/Records.h"

#include <functional>
#include <optional>

namespace kestrine {

// Session id to send session, in the order the sessions were opened.
using SendSessions = OrderedMap<SendSessionState>;

// True for the statuses a send session ends in (it is then only kept for the cancel route and
// the pages that show why a push failed).
bool isEndedSendStatus(SessionStatus status);

// The send sessions of this device. Every change replaces the map by a changed copy. A session
// that ended with a failure is kept, but only the newest kMaxKeptSendSessions of those: each
// failed push would otherwise grow memory for the life of the program.
class SendSessionsNotifier : public StateNotifier<SendSessions> {
    Q_OBJECT
public:
    static constexpr std::size_t kMaxKeptSendSessions = 16;

    explicit SendSessionsNotifier(Container &container) : m_container(container) {}

    using Change = std::function<std::optional<SendSessionState>(const std::optional<SendSessionState> &)>;
    // Puts fn(current) under the id; none from fn leaves the map as it is.
    void updateSession(const QString &sessionId, const Change &fn);
    // Puts a new session into the map and returns the id it is kept under: its own id, unless
    // that names a session that is still running (waiting or sending), which is never replaced;
    // the new one then gets a fresh random id. An ended session with that id is replaced.
    QString openSession(SendSessionState session);
    // Drops the session's progress entry, then the session.
    void removeSendSession(const QString &sessionId);
    // Fires the cancel token of the request in flight and marks the session canceledByReceiver.
    void cancelSendSessionByReceiver(const QString &sessionId);

    const SendSessionState *session(const QString &sessionId) const { return state().value(sessionId); }

private:
    void publish(SendSessions next);

    Container &m_container;
};

extern const Provider<SendSessionsNotifier> sendSessionsProvider;

} // namespace kestrine
