/*
 * Stores per-session, per-file fractions in nested maps and emits changed after every write or
 * removal, even one that stored or erased nothing new.
 */
#include "network/transfers/TransferProgress.h"

namespace kestrine {

void ProgressNotifier::setFileProgress(const QString &sessionId, const QString &fileId, double fraction)
{
    // operator[] creates the session and file entries on first use.
    m_progress[sessionId][fileId] = fraction;
    emit changed();
}

void ProgressNotifier::removeSessionProgress(const QString &sessionId)
{
    m_progress.erase(sessionId);
    emit changed();
}

const Provider<ProgressNotifier> progressProvider{"progressProvider",
                                                  [](Container &) { return std::make_shared<ProgressNotifier>(); }};

} // namespace kestrine
