#include "network/pairing/FavoriteActions.h"

#include "network/NetworkUiHooks.h"

#include "i18n/I18nProviders.h"
#include "i18n/Translations.h"

#include "core/devices/FavoritesStore.h"
#include "core/startup/Logging.h"

namespace kestrine {

namespace {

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
    record.monitor = monitor;
    co_await dispatchLogged(ref, AddFavoriteDeviceAction(std::move(record)));
}

QCoro::Task<> reorderFavorites(Container &ref, qsizetype oldIndex, qsizetype newIndex)
{
    co_await dispatchLogged(ref, ReorderFavoriteDevicesAction(oldIndex, newIndex));
}

QCoro::Task<> editFavorite(Container &ref, FavoriteDevice record)
{
    const std::shared_ptr<NetworkUiHooks> hooks = ref.get(networkUiHooksProvider);
    const std::optional<FavoriteDevice> edited = co_await hooks->editDevice(std::move(record));
    if (!edited)
        co_return;
    co_await dispatchLogged(ref, AddFavoriteDeviceAction(*edited));
}

QCoro::Task<> removeFavorite(Container &ref, FavoriteDevice record)
{
    const std::shared_ptr<NetworkUiHooks> hooks = ref.get(networkUiHooksProvider);
    const std::optional<bool> answer =
        co_await hooks->confirm(currentTranslations(ref)->confirm().deleteDevice(record.displayName()));
    if (answer != true || !hooks->isRootMounted())
        co_return;
    co_await dispatchLogged(ref, RemoveFavoriteDeviceAction(record.fingerprint));
}

} // namespace kestrine
