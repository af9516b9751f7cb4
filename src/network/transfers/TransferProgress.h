#pragma once

#include "core/state/Container.h"

#include <QString>

#include <map>

namespace kestrine {

// Session id to file id to the fraction of the file moved so far (0 to 1).
using TransferProgress = std::map<QString, std::map<QString, double>>;

// The per-file progress of both directions: receive sessions under their sessionId, send
// sessions under theirs. Watchers hear of every change, even one that sets the same fraction
// again, because a page may be waiting for the final 1.
class ProgressNotifier : public Notifier {
    Q_OBJECT
public:
    const TransferProgress &state() const { return m_progress; }

    void setFileProgress(const QString &sessionId, const QString &fileId, double fraction);
    void removeSessionProgress(const QString &sessionId);
    void notifyProgressChanged() { emit changed(); }

private:
    TransferProgress m_progress;
};

extern const Provider<ProgressNotifier> progressProvider;

} // namespace kestrine
