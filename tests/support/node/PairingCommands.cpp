/*
 * Gives the test node its pairing commands over a scripted user interface. The constructor puts
 * one ScriptedHooks object in the container in place of the UI hooks, and run then changes or
 * reads that same object. pair starts a coroutine that probes an address and pairs with whatever
 * answered. It replies only when that finishes, which can be after run has returned.
 */
#include "support/node/PairingCommands.h"

#include "network/pairing/PairingRequests.h"
#include "network/discovery/PeerProbes.h"

#include "core/records/Codecs.h"
#include "core/devices/FavoritesStore.h"
#include "core/startup/Logging.h"

namespace kestrine {

namespace {

// Stored favorites as toMap JSON; an empty array when there are none.
nlohmann::ordered_json favoritesOf(Container &ref)
{
    auto list = nlohmann::ordered_json::array();
    for (const FavoriteDevice &record : ref.read(favoritesProvider).state())
        list.push_back(toMap(record));
    return list;
}

nlohmann::ordered_json snackbarsOf(const test::ScriptedHooks &hooks)
{
    auto list = nlohmann::ordered_json::array();
    // Any kind other than error is reported as info.
    for (const test::ShownSnackbar &shown : hooks.snackbars)
        list.push_back({{"kind", shown.kind == test::SnackbarKind::error ? "error" : "info"},
                        {"text", shown.text.toStdString()}});
    return list;
}

// Asks the address who is there, then pairs with what answered.
QCoro::Task<> pairWith(Container &ref, test::ScriptedHooks &hooks, QString ip, std::int64_t port,
                       NodeReply reply)
{
    // ip, port and reply are copies, so they stay in the coroutine frame after run returns; an
    // exception becomes an error answer.
    try {
        const std::optional<Device> device =
            co_await probeDeviceInfo(ref.read(peerRequestContextProvider), false, ip, port);
        // Nothing answered: no request is sent and found is false.
        if (device) {
            co_await sendPairRequest(ref, *device);
        }
        reply({{"cmd", "pair"}, {"found", device.has_value()}, {"favorites", favoritesOf(ref)},
               {"snackbars", snackbarsOf(hooks)}});
    } catch (const std::exception &e) {
        reply({{"cmd", "pair"}, {"error", e.what()}});
    }
}

} // namespace

PairingCommands::PairingCommands(Container &ref) : m_ref(ref), m_hooks(std::make_shared<test::ScriptedHooks>())
{
    m_ref.overrideWith<NetworkUiHooks>(networkUiHooksProvider, m_hooks);
}

bool PairingCommands::run(const QString &cmd, const QString &arg, const NodeReply &reply)
{
    using Approval = test::ScriptedHooks::Approval;
    if (cmd == QLatin1String("approval")) {
        // leave and open map to leavePage and leaveOpen; any other word, the empty one included,
        // gets the error listing the four.
        const std::map<QString, Approval> modes{{QStringLiteral("approve"), Approval::approve},
                                                 {QStringLiteral("decline"), Approval::decline},
                                                 {QStringLiteral("leave"), Approval::leavePage},
                                                 {QStringLiteral("open"), Approval::leaveOpen}};
        const auto mode = modes.find(arg);
        if (mode == modes.end()) {
            reply({{"cmd", "approval"}, {"error", "approve, decline, leave or open"}});
        } else {
            m_hooks->approval = mode->second;
            reply({{"cmd", "approval"}, {"mode", arg.toStdString()}});
        }
    } else if (cmd == QLatin1String("pair")) {
        // For arg "A 8080" the ip is "A" and the port 8080; words after the port are ignored, and
        // a missing port gives 0.
        pairWith(m_ref, *m_hooks, arg.section(QLatin1Char(' '), 0, 0), arg.section(QLatin1Char(' '), 1, 1).toLongLong(),
                 reply);
    } else if (cmd == QLatin1String("favorites")) {
        reply({{"cmd", "favorites"}, {"favorites", favoritesOf(m_ref)}});
    } else if (cmd == QLatin1String("snackbars")) {
        reply({{"cmd", "snackbars"}, {"snackbars", snackbarsOf(*m_hooks)}});
    } else {
        return false;
    }
    return true;
}

} // namespace kestrine
