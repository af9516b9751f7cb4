#pragma once

#include "core/Container.h"

#include <QString>

namespace kestrine {

// The one way the clients write the network log. Until the network log itself exists the line
// goes to the "Network" logger at INFO, which is where every network-log line ends up as well.
void writeNetworkLog(Container &ref, const QString &line);

} // namespace kestrine
