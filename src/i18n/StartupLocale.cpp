/*
 * Fills the persistence hooks so that each one copies its arguments and starts a LocaleSettings
 * coroutine through runDetached, with the log and failure text. The lambdas capture the settings
 * by reference, so the settings must outlive the hooks.
 */
#include "StartupLocale.h"

#include "core/startup/Logging.h"
#include "core/state/RunDetached.h"

namespace kestrine {

namespace {

constexpr Logger log{"Translations"};

QString failureText() { return QStringLiteral("Applying the start-up language failed"); }

} // namespace

void installLocaleHooks(PersistenceHooks &hooks, LocaleSettings &settings)
{
    hooks.setLocaleRaw = [&settings](const QString &tag) {
        runDetached(log, failureText(), [&settings, tag] { return settings.setLocaleRaw(tag); });
    };
    hooks.useDeviceLocale = [&settings] {
        runDetached(log, failureText(), [&settings] { return settings.useDeviceLocale(); });
    };
}

} // namespace kestrine
