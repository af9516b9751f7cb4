#pragma once

#include "support/ScriptedHooks.h"

#include "core/Container.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>

namespace kestrine {

// The test node's pairing and capture commands. The node's user interface is scripted: the
// approval page answers as told, the confirmation sheet says yes, snackbars are recorded.
class PairingCommands {
public:
    using Reply = std::function<void(const nlohmann::ordered_json &)>;

    // Installs the scripted hooks; make it before anything reads them.
    explicit PairingCommands(Container &ref);

    // approval approve|decline|leave|open | pair <ip> <port> | capture <fingerprint> | favorites | snackbars
    // False when the command is not one of these.
    bool run(const QString &cmd, const QString &arg, const Reply &reply);

private:
    Container &m_ref;
    std::shared_ptr<test::ScriptedHooks> m_hooks;
};

} // namespace kestrine
