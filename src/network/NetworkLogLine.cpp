/*
 * Forwards a line to the network log notifier held by the container.
 */
#include "NetworkLogLine.h"

#include "network/NetworkLog.h"

namespace kestrine {

void writeNetworkLog(Container &ref, const QString &line)
{
    ref.read(networkLogProvider).addLog(line);
}

} // namespace kestrine
