/*
 * Holds this device's send sessions in an ordered map that is copied, changed and republished on
 * every edit. Each edit ends in publish, which trims ended sessions to the newest
 * kMaxKeptSendSessions and drops the progress entries of those it removes. openSession,
 * updateSession, removeSendSession and cancelSendSessionByReceiver each build the next map from
 * the current one and hand it to publish.
 */
#include "network/transfers/SendSessions.h"

#include "network/transfers/TransferProgress.h"

#include "core/state/Timings.h"
#include "core/records/Uuid.h"


namespace kestrine {

bool isEndedSendStatus(SessionStatus status)
{
    // Every other status, such as declined or finishedWithErrors, counts as ended.
    return status != SessionStatus::waiting && status != SessionStatus::sending;
}

void SendSessionsNotifier::publish(SendSessions next)
{
    // Oldest ended sessions go first; running ones are never dropped.
    std::size_t ended = 0;
    for (const auto &[id, session] : next) {
        if (isEndedSendStatus(session.status))
            ++ended;
    }
    // Each pass removes the first ended session in map order, the oldest; for example 18 ended
    // sessions take two passes and leave 16.
    while (ended > kMaxKeptSendSessions) {
        for (const auto &[id, session] : next) {
            if (isEndedSendStatus(session.status)) {
                // The id is copied because the binding refers into the entry about to be erased.
                const QString dropped = id;
                next.remove(dropped);
                m_container.read(progressProvider).removeSessionProgress(dropped);
                break;
            }
        }
        --ended;
    }
    setState(std::move(next));
}

void SendSessionsNotifier::updateSession(const QString &sessionId, const Change &fn)
{
    const SendSessionState *current = session(sessionId);
    std::optional<SendSessionState> changed =
        fn(current ? std::optional<SendSessionState>(*current) : std::optional<SendSessionState>());
    if (!changed)
        return;
    SendSessions next = state();
    next.insertOrAssign(sessionId, std::move(*changed));
    publish(std::move(next));
}

QString SendSessionsNotifier::openSession(SendSessionState session)
{
    // Only a running session with the same id forces a fresh id; an ended one is overwritten.
    if (const SendSessionState *existing = this->session(session.sessionId);
        existing && !isEndedSendStatus(existing->status))
        session.sessionId = newRandomId();
    const QString id = session.sessionId;
    SendSessions next = state();
    // A replaced ended session starts over at the end of the order.
    next.remove(id);
    next.insertOrAssign(id, std::move(session));
    publish(std::move(next));
    return id;
}

void SendSessionsNotifier::removeSendSession(const QString &sessionId)
{
    // An unknown id publishes nothing.
    if (!session(sessionId))
        return;
    m_container.read(progressProvider).removeSessionProgress(sessionId);
    SendSessions next = state();
    next.remove(sessionId);
    publish(std::move(next));
}

void SendSessionsNotifier::cancelSendSessionByReceiver(const QString &sessionId)
{
    const SendSessionState *current = session(sessionId);
    if (!current)
        return;
    // The token is copied first: updateSession replaces the map, leaving current pointing into the
    // old copy.
    const std::shared_ptr<CancelToken> token = current->cancelToken;
    const std::int64_t now = m_container.read(clockProvider).nowUtc().millisecondsSinceEpoch();
    updateSession(sessionId, [now](const std::optional<SendSessionState> &s) -> std::optional<SendSessionState> {
        if (!s)
            return std::nullopt;
        SendSessionState next = *s;
        next.status = SessionStatus::canceledByReceiver;
        next.endTime = now;
        return next;
    });
    // The status is set first: an aborted upload may resume its loop at once, and the loop must
    // then see that it was canceled.
    if (token)
        token->cancel();
}

const Provider<SendSessionsNotifier> sendSessionsProvider{
    "sendSessionsProvider", [](Container &c) { return std::make_shared<SendSessionsNotifier>(c); }};

} // namespace kestrine
