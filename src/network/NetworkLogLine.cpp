#include "NetworkLogLine.h"

#include "core/Logging.h"

namespace kestrine {

void writeNetworkLog(Container &, const QString &line)
{
    loggers::network.info(line);
}

} // namespace kestrine
