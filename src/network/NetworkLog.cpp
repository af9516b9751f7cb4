/*
 * Keeps the in-app network log as notifier state. Each added line goes through peerTextForLog, is
 * logged, stamped with local time and appended, and only the newest kMaxEntries stay.
 */
#include "NetworkLog.h"

#include "core/startup/LogText.h"
#include "core/startup/Logging.h"
#include "core/state/Timings.h"

namespace kestrine {

void NetworkLogNotifier::addLog(const QString &text)
{
    const QString line = peerTextForLog(text, kMaxLineLength);
    loggers::network.info(line);
    QList<LogEntry> next = state();
    next.append(LogEntry{m_container.read(clockProvider).nowUtc().toLocal(), line});
    // With the cap of 300, a 301st line drops exactly one entry from the front, so the oldest goes
    // first.
    if (next.size() > kMaxEntries)
        next.remove(0, next.size() - kMaxEntries);
    setState(std::move(next));
}

const Provider<NetworkLogNotifier> networkLogProvider{
    "networkLogProvider", [](Container &c) { return std::make_shared<NetworkLogNotifier>(c); }};

} // namespace kestrine
