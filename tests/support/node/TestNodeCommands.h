#pragma once

#include "core/Container.h"

#include <QString>

#include <nlohmann/json.hpp>

namespace kestrine {

// What a test can ask a running node. Extend with the commands of further subsystems.
class TestNodeCommands {
public:
    explicit TestNodeCommands(Container &container) : m_ref(container) {}

    // Wraps the discovery probes so the node can report how many ran at once.
    void countProbes();
    // Runs one command line; its answer (one JSON line) follows when it is done.
    void run(const QString &line);
    void reply(const nlohmann::ordered_json &answer);

private:
    Container &m_ref;
    int m_probes = 0;
    int m_inFlight = 0;
    int m_peakInFlight = 0;
};

} // namespace kestrine
