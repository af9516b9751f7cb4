/*
 * Gives UserInterfaceHooks its default bodies. Every dialog coroutine finishes at once with
 * std::nullopt, and the approval page and snackbar calls do nothing.
 */
#include "UserInterfaceHooks.h"

#include "network/PairingApproval.h"

namespace kestrine {

QCoro::Task<std::optional<bool>> UserInterfaceHooks::confirmPairingRequest(QString, QString, QString)
{
    co_return std::nullopt;
}

void UserInterfaceHooks::showPairingApproval(std::shared_ptr<PairingApproval>) {}

void UserInterfaceHooks::showSnackbar(SnackbarKind, QString) {}

QCoro::Task<std::optional<FavoriteDevice>> UserInterfaceHooks::editDevice(FavoriteDevice) { co_return std::nullopt; }

QCoro::Task<std::optional<bool>> UserInterfaceHooks::confirm(QString) { co_return std::nullopt; }

// The factory reads nothing from the container and builds hooks whose calls show nothing.
const Provider<UserInterfaceHooks> userInterfaceHooksProvider{
    "userInterfaceHooksProvider", [](Container &) { return std::make_shared<UserInterfaceHooks>(); }};

} // namespace kestrine
