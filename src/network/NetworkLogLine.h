#pragma once

#include "core/state/Container.h"

#include <QString>

namespace kestrine {

// The one way the network code writes the network log: NetworkLogNotifier::addLog of the
// container, which also logs the line at INFO on "Network".
void writeNetworkLog(Container &ref, const QString &line);

} // namespace kestrine
