#pragma once

#include "support/ScriptedHooks.h"
#include "support/node/NodeReply.h"

#include "core/state/Container.h"

#include <QString>

#include <memory>

namespace kestrine {

// The node's capture and transfer commands: ask a paired device for a capture, push a file to
// it, and report what arrived in the gallery and what the process costs in memory.
class TransferCommands {
public:
    // `hooks` are the node's scripted user interface, where a failed capture shows its message.
    TransferCommands(Container &ref, std::shared_ptr<test::ScriptedHooks> hooks)
        : m_ref(ref), m_hooks(std::move(hooks))
    {
    }

    // capture <fingerprint> [wait] [monitor=<index>] | send <fingerprint> <path> | gallery | memory
    // False when the command is not one of these.
    bool run(const QString &cmd, const QString &arg, const NodeReply &reply);

private:
    Container &m_ref;
    std::shared_ptr<test::ScriptedHooks> m_hooks;
};

} // namespace kestrine
