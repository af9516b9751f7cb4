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
        auto task = ref.read(favoritesProvider).dispatch(std::move(action));
        co_await std::move(task);
    } catch (const std::exception &e) {
        loggers::network.warning(QStringLiteral("Could not change the paired devices"), QString::fromUtf8(e.what()));
    }
}

} // namespace

QCoro::Task<> setFavoriteMonitor(Container &ref, FavoriteDevice record, std::optional<std::int64_t> monitor)
{
    record.monitor = monitor;
    auto task = dispatchLogged(ref, AddFavoriteDeviceAction(std::move(record)));
    co_await std::move(task);
}

QCoro::Task<> reorderFavorites(Container &ref, qsizetype oldIndex, qsizetype newIndex)
{
    auto task = dispatchLogged(ref, ReorderFavoriteDevicesAction(oldIndex, newIndex));
    co_await std::move(task);
}

QCoro::Task<> editFavorite(Container &ref, FavoriteDevice record)
{
    const std::shared_ptr<NetworkUiHooks> hooks = ref.get(networkUiHooksProvider);
    auto dialog = hooks->editDevice(std::move(record));
    const std::optional<FavoriteDevice> edited = co_await std::move(dialog);
    if (!edited)
        co_return;
    auto task = dispatchLogged(ref, AddFavoriteDeviceAction(*edited));
    co_await std::move(task);
}

QCoro::Task<> removeFavorite(Container &ref, FavoriteDevice record)
{
    const std::shared_ptr<NetworkUiHooks> hooks = ref.get(networkUiHooksProvider);
    auto dialog = hooks->confirm(currentTranslations(ref)->confirm().deleteDevice(record.displayName()));
    const std::optional<bool> answer = co_await std::move(dialog);
    if (answer != true || !hooks->isRootMounted())
        co_return;
    auto task = dispatchLogged(ref, RemoveFavoriteDeviceAction(record.fingerprint));
    co_await std::move(task);
}

} // namespace kestrine
