#pragma once

#include "network/server/ServerState.h"

#include "core/state/Container.h"

#include <functional>
#include <optional>

namespace kestrine {

class ServerNotifier;

// How route handlers read and change ServerState. Every call is synchronous: a handler that
// awaited anything reads the state again instead of trusting what it read before.
class ServerStateAccess {
public:
    ServerStateAccess(Container &container, ServerNotifier &notifier) : m_container(container), m_notifier(notifier) {}

    // The container, for the other notifiers a handler needs.
    Container &ref() const { return m_container; }
    // The running server's state; throws std::logic_error when the server is stopped.
    const ServerState &requireState() const;
    const std::optional<ServerState> &state() const;
    // Replaces the state by fn(state), publishes it and returns it. A stopped server stays stopped:
    // fn is not called and none comes back.
    std::optional<ServerState> update(const std::function<ServerState(ServerState)> &fn);

private:
    Container &m_container;
    ServerNotifier &m_notifier;
};

} // namespace kestrine
