#pragma once

#include "support/ScriptedHooks.h"
#include "support/node/NodeReply.h"

#include "core/state/Container.h"

#include <QString>

#include <memory>

namespace kestrine {

// The node's pairing commands. The node's user interface is scripted: the approval page answers
// as told, the confirmation sheet says yes, snackbars are recorded.
class PairingCommands {
public:
    // Installs the scripted hooks; make it before anything reads them.
    explicit PairingCommands(Container &ref);

    // approval approve|decline|leave|open | pair <ip> <port> | favorites | snackbars
    // False when the command is not one of these.
    bool run(const QString &cmd, const QString &arg, const NodeReply &reply);

    // The scripted user interface, for commands that watch what it showed.
    const std::shared_ptr<test::ScriptedHooks> &hooks() const { return m_hooks; }

private:
    Container &m_ref;
    std::shared_ptr<test::ScriptedHooks> m_hooks;
};

} // namespace kestrine
