#pragma once

#include "core/state/Container.h"
#include "core/records/Records.h"

#include <QList>
#include <QString>

namespace kestrine {

// The in-app network log: the newest lines, oldest first, never stored.
class NetworkLogNotifier : public StateNotifier<QList<LogEntry>> {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxEntries = 300;
    // A whole line, peer text included; callers cap each peer text far below this.
    static constexpr qsizetype kMaxLineLength = 2000;

    explicit NetworkLogNotifier(Container &container) : m_container(container) {}

    // Every line is also logged at INFO on "Network". Control and line-breaking characters become
    // U+FFFD, so no text a peer smuggles into a line can start another one.
    void addLog(const QString &text);
    // The diagnostics page empties the log.
    void clear() { setState({}); }

private:
    Container &m_container;
};

extern const Provider<NetworkLogNotifier> networkLogProvider;

} // namespace kestrine
