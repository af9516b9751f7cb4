/*
 * Turns the pages' changes to paired-device records into store actions. Each change (a new
 * monitor, a reorder, a dialog edit or a removal) ends in one dispatch through dispatchLogged,
 * which logs a thrown error instead of passing it to the caller. Edits and removals first await a
 * dialog from the UI hooks. An edit then reads the store again and is merged into that fresh
 * record by applyDeviceEdit.
 */
#include "network/pairing/FavoriteActions.h"

#include "network/NetworkUiHooks.h"

#include "i18n/I18nProviders.h"
#include "i18n/Translations.h"

#include "core/devices/FavoritesStore.h"
#include "core/startup/Logging.h"

#include <algorithm>

namespace kestrine {

namespace {

// Only std::exception is caught; after the warning the coroutine completes normally, so callers
// awaiting it never see the failure.
template <class A> QCoro::Task<> dispatchLogged(Container &ref, A action)
{
    try {
        co_await ref.read(favoritesProvider).dispatch(std::move(action));
    } catch (const std::exception &e) {
        loggers::network.warning(QStringLiteral("Could not change the paired devices"), QString::fromUtf8(e.what()));
    }
}

} // namespace

QCoro::Task<> setFavoriteMonitor(Container &ref, FavoriteDevice record, std::optional<std::int64_t> monitor)
{
    // The record is taken by value, so setting the monitor changes only the copy that is
    // dispatched.
    record.monitor = monitor;
    co_await dispatchLogged(ref, AddFavoriteDeviceAction(std::move(record)));
}

QCoro::Task<> reorderFavorites(Container &ref, qsizetype oldIndex, qsizetype newIndex)
{
    co_await dispatchLogged(ref, ReorderFavoriteDevicesAction(oldIndex, newIndex));
}

std::optional<FavoriteDevice> applyDeviceEdit(const FavoriteDevices &current, const FavoriteDevice &edited)
{
    // Matches by fingerprint alone, not by id, so a device paired again under new ids while the
    // dialog was open still matches.
    const auto it = std::find_if(current.begin(), current.end(),
                                 [&](const FavoriteDevice &f) { return f.fingerprint == edited.fingerprint; });
    if (it == current.end())
        return std::nullopt;
    FavoriteDevice next = *it;
    next.editedAlias = edited.editedAlias;
    next.allowCapture = edited.allowCapture;
    next.hideDevice = edited.hideDevice;
    return next;
}

QCoro::Task<> editFavorite(Container &ref, FavoriteDevice record)
{
    const std::shared_ptr<NetworkUiHooks> hooks = ref.get(networkUiHooksProvider);
    const std::optional<FavoriteDevice> edited = co_await hooks->editDevice(std::move(record));
    if (!edited)
        co_return;
    // While the dialog was open a scan may have moved the device, a capture stored its monitor or
    // a new pairing replaced its ids, or it was removed: the dialog's copy is stale.
    const std::optional<FavoriteDevice> next = applyDeviceEdit(ref.read(favoritesProvider).state(), *edited);
    if (!next)
        co_return;
    co_await dispatchLogged(ref, AddFavoriteDeviceAction(*next));
}

QCoro::Task<> removeFavorite(Container &ref, FavoriteDevice record)
{
    const std::shared_ptr<NetworkUiHooks> hooks = ref.get(networkUiHooksProvider);
    const auto texts = currentTranslations(ref);
    const std::optional<bool> answer = co_await hooks->confirm(texts->confirm().deleteDevice(record.displayName()),
                                                               texts->confirm().cannotBeUndone());
    // The answer is optional: a dismissed dialog (nullopt) counts as no, just like an explicit
    // false.
    if (answer != true || !hooks->isRootMounted())
        co_return;
    co_await dispatchLogged(ref, RemoveFavoriteDeviceAction(record.fingerprint));
}

} // namespace kestrine
