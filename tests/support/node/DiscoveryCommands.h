#pragma once

#include "support/node/NodeReply.h"

#include "core/state/Container.h"

#include <QString>

namespace kestrine {

// The node's discovery commands: what it found, its announcements and scans.
class DiscoveryCommands {
public:
    explicit DiscoveryCommands(Container &container) : m_ref(container) {}

    // Wraps the discovery probes so the node can report how many ran at once.
    void countProbes();
    // devices | announce | exit | datagram <text> | scan-range <range> | scan [skip]
    // False when the command is not one of these.
    bool run(const QString &cmd, const QString &arg, const NodeReply &reply);

private:
    Container &m_ref;
    int m_probes = 0;
    int m_inFlight = 0;
    int m_peakInFlight = 0;
};

} // namespace kestrine
