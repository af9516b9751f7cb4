/*
 * Gives the awaited NetworkUiHooks dialogs their default bodies, each of which finishes at once
 * with no answer. The provider's factory builds these plain hooks and takes nothing from the
 * container.
 */
#include "NetworkUiHooks.h"

namespace kestrine {

QCoro::Task<std::optional<bool>> NetworkUiHooks::confirmPairingRequest(QString, QString, QString)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<FavoriteDevice>> NetworkUiHooks::editDevice(FavoriteDevice) { co_return std::nullopt; }

QCoro::Task<std::optional<bool>> NetworkUiHooks::confirm(QString, QString) { co_return std::nullopt; }

const Provider<NetworkUiHooks> networkUiHooksProvider{"networkUiHooksProvider",
                                                      [](Container &) { return std::make_shared<NetworkUiHooks>(); }};

} // namespace kestrine
