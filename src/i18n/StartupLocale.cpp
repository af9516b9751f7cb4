#include "StartupLocale.h"

#include "core/startup/Logging.h"

namespace kestrine {

namespace {

constexpr Logger log{"Translations"};

QCoro::Task<> applyLogged(QCoro::Task<AppLocale> choice)
{
    try {
        co_await choice;
    } catch (const std::exception &e) {
        log.warning(QStringLiteral("Applying the start-up language failed"), QString::fromUtf8(e.what()));
    }
}

} // namespace

void installLocaleHooks(PersistenceHooks &hooks, LocaleSettings &settings)
{
    hooks.setLocaleRaw = [&settings](const QString &tag) { applyLogged(settings.setLocaleRaw(tag)); };
    hooks.useDeviceLocale = [&settings] { applyLogged(settings.useDeviceLocale()); };
}

} // namespace kestrine
