/*
 * Implements the settings page model and the coroutines behind its rows. Every getter reads the
 * live settings state through stored, and the notifier's changed signal is forwarded, so QML
 * re-reads every NOTIFY changed property after any write. Simple switches write synchronously
 * through write, which reports a PreferencesError and redraws. Dialog flows run detached and take
 * a QPointer to the page. After each co_await they check that pointer, so they stop or stay silent
 * once the page is gone. The device name and port flows end in restartServerAndRescan.
 */
#include "ui/settings/SettingsViewModel.h"

#include "ui/settings/NetworkSettingsDialog.h"
#include "ui/settings/PrimaryColorDialog.h"
#include "ui/settings/ServerRestart.h"
#include "ui/settings/SettingsRules.h"
#include "ui/common/DialogHost.h"
#include "ui/common/Navigator.h"
#include "ui/common/QmlModules.h"
#include "ui/common/SnackbarHost.h"
#include "ui/common/UiContext.h"
#include "ui/dialogs/CommonDialogs.h"
#include "ui/dialogs/LanguageDialog.h"

#include "network/discovery/NearbyDevices.h"
#include "network/server/ServerNotifier.h"

#include "i18n/I18nProviders.h"

#include "core/desktop/DesktopIntegration.h"
#include "core/startup/Platform.h"
#include "core/state/CoreProviders.h"
#include "core/state/RunDetached.h"
#include "core/state/Timings.h"

namespace kestrine {

namespace {

constexpr Logger log{"Settings"};

// Returns a reference into the notifier's state rather than a copy, so every read sees the latest
// write.
const SettingsState &stored(const UiContext &ui) { return ui.container.read(settingsProvider).state(); }

// The page may have been destroyed while a coroutine was suspended; if so, the error is dropped.
void showFailure(QPointer<SettingsViewModel> page, const std::exception &e)
{
    if (page)
        page->ui().snackbars.showError(QString::fromUtf8(e.what()));
}

} // namespace

SettingsViewModel::SettingsViewModel(const UiContext &ui, QObject *parent) : QObject(parent), m_ui(ui)
{
    m_trayAvailable = ui.container.read(desktopIntegrationProvider).trayAvailable();
    // Relays the notifier's changed signal, so each setting property is re-read after any settings
    // change, including changes made elsewhere.
    connect(&ui.container.read(settingsProvider), &Notifier::changed, this, &SettingsViewModel::changed);
    // The chosen language's name appears once its texts are read.
    connect(&ui.container.read(localeSettingsProvider), &LocaleSettings::loadSettled, this, &SettingsViewModel::changed);

    PersistenceService &persistence = ui.container.read(persistenceProvider);
    const QString reviewed = currentTranslations(ui.container)->translationNotice().reviewed();
    if (showsTranslationNotice(persistence.isFirstRun(), isDesktop(), reviewed)) {
        // The flag is cleared before the notice is even scheduled. The notice is attempted at most
        // once, even if the app quits during its delay.
        persistence.clearFirstRun();
        runDetached(log, QStringLiteral("The translation notice failed"),
                    [page = QPointer(this)] { return offerTranslationNotice(page); });
    }
}

bool SettingsViewModel::desktop() const { return isDesktop(); }
bool SettingsViewModel::followsSystemLanguage() const { return !stored(m_ui).locale.has_value(); }

QString SettingsViewModel::languageName() const
{
    const std::optional<AppLocale> locale = stored(m_ui).locale;
    if (!locale)
        return {};
    // Gives an empty name until the texts for that locale are loaded. The loadSettled connection
    // in the constructor then triggers a re-read.
    const auto tree = m_ui.container.read(localeSettingsProvider).loadedTranslations(*locale);
    return tree ? tree->languageName() : QString();
}

QString SettingsViewModel::themeMode() const { return enumName(stored(m_ui).themeMode); }
bool SettingsViewModel::dynamicColor() const { return !stored(m_ui).primaryColor.has_value(); }
QColor SettingsViewModel::primaryColor() const
{
    const auto argb = stored(m_ui).primaryColor;
    return argb ? QColor::fromRgba(static_cast<QRgb>(*argb)) : QColor();
}
bool SettingsViewModel::autostart() const { return stored(m_ui).autostart; }
bool SettingsViewModel::closeToTray() const { return stored(m_ui).closeToTray; }
bool SettingsViewModel::saveRemoteCaptures() const { return stored(m_ui).saveRemoteCaptures; }
bool SettingsViewModel::includeCursor() const { return stored(m_ui).includeCursor; }
bool SettingsViewModel::previewCaptures() const { return stored(m_ui).previewCaptures; }
QString SettingsViewModel::deviceName() const { return stored(m_ui).deviceName; }
QString SettingsViewModel::port() const { return QString::number(stored(m_ui).port); }
bool SettingsViewModel::hideUnpaired() const { return stored(m_ui).hideUnpaired; }
bool SettingsViewModel::blockUnpaired() const { return stored(m_ui).blockUnpaired; }

// Only PreferencesError is caught; any other exception reaches the caller. The return value lets
// the caller skip follow-up work after a refused write.
bool SettingsViewModel::write(const std::function<void(SettingsNotifier &)> &setter)
{
    try {
        setter(m_ui.container.read(settingsProvider));
        return true;
    } catch (const PreferencesError &e) {
        m_ui.snackbars.showError(QString::fromUtf8(e.what()));
        // The switch flipped on its own: draw the stored value again.
        emit changed();
        return false;
    }
}

void SettingsViewModel::setAutostart(bool value)
{
    // Runs detached because applying autostart on the desktop is awaited.
    runDetached(log, QStringLiteral("Changing autostart failed"),
                [page = QPointer(this), value] { return switchAutostart(page, value); });
}

void SettingsViewModel::setCloseToTray(bool v) { write([v](SettingsNotifier &s) { s.setCloseToTray(v); }); }
void SettingsViewModel::setSaveRemoteCaptures(bool v) { write([v](SettingsNotifier &s) { s.setSaveRemoteCaptures(v); }); }
void SettingsViewModel::setIncludeCursor(bool v) { write([v](SettingsNotifier &s) { s.setIncludeCursor(v); }); }
void SettingsViewModel::setPreviewCaptures(bool v) { write([v](SettingsNotifier &s) { s.setPreviewCaptures(v); }); }
void SettingsViewModel::setHideUnpaired(bool v) { write([v](SettingsNotifier &s) { s.setHideUnpaired(v); }); }
void SettingsViewModel::setBlockUnpaired(bool v) { write([v](SettingsNotifier &s) { s.setBlockUnpaired(v); }); }

void SettingsViewModel::chooseLanguage()
{
    // Captures the UiContext rather than the page, so the dialog runs even if the page closes. The
    // context must outlive it.
    runDetached(log, QStringLiteral("The language dialog failed"), [&ui = m_ui] { return showLanguageDialog(ui); });
}

void SettingsViewModel::chooseTheme()
{
    runDetached(log, QStringLiteral("The theme dialog failed"), [page = QPointer(this)] { return kestrine::chooseTheme(page); });
}

void SettingsViewModel::choosePrimaryColor()
{
    runDetached(log, QStringLiteral("The colour dialog failed"), [&ui = m_ui] { return showPrimaryColorDialog(ui); });
}

void SettingsViewModel::editDeviceName()
{
    runDetached(log, QStringLiteral("Changing the device name failed"),
                [page = QPointer(this)] { return kestrine::editDeviceName(page); });
}

void SettingsViewModel::editNetworkSettings()
{
    runDetached(log, QStringLiteral("Changing the network settings failed"),
                [page = QPointer(this)] { return kestrine::editNetworkSettings(page); });
}

void SettingsViewModel::openNetworkLog() { m_ui.navigator.push(QStringLiteral("diagnostics")); }

QCoro::Task<> switchAutostart(QPointer<SettingsViewModel> page, bool value)
{
    // The setting is stored first. If the store is refused, the desktop is not touched.
    if (!page || !page->write([value](SettingsNotifier &s) { s.setAutostart(value); }))
        co_return;
    DesktopIntegration &desktop = page->ui().container.read(desktopIntegrationProvider);
    const bool applied = co_await desktop.applyAutostart(value);
    // The page may have closed during applyAutostart, so it is checked again before showing the
    // error.
    if (!applied && page)
        page->ui().snackbars.showError(QStringLiteral("Failed to edit autostart"));
}

QCoro::Task<> chooseTheme(QPointer<SettingsViewModel> page)
{
    if (!page)
        co_return;
    const UiContext &ui = page->ui();
    QVariantMap properties;
    // The dialog opens on the stored mode's index, which lines up with the range check below.
    properties.insert(QStringLiteral("selected"), static_cast<int>(enumIndex(stored(ui).themeMode)));
    const std::optional<QVariant> answer =
        co_await ui.dialogs.open(qmlFile(QStringLiteral("Settings"), QStringLiteral("ThemeDialog.qml")), properties);
    if (!answer || !page)
        co_return;
    const int index = answer->toInt();
    // An answer outside the ThemeMode range is ignored without writing anything.
    if (index < 0 || index >= static_cast<int>(enumCount<ThemeMode>()))
        co_return;
    const auto mode = static_cast<ThemeMode>(index);
    page->write([mode](SettingsNotifier &s) { s.setThemeMode(mode); });
}

QCoro::Task<> editDeviceName(QPointer<SettingsViewModel> page)
{
    if (!page)
        co_return;
    const UiContext &ui = page->ui();
    const QString current = stored(ui).deviceName;
    const std::optional<QString> entered =
        co_await showTextInputDialog(ui.dialogs, currentTranslations(ui.container)->settings().deviceName(), current);
    // The dialog may outlive the page. Once the page is gone, nothing is applied.
    if (!page)
        co_return;
    const bool serverRunning = ui.container.read(serverProvider).state().has_value();
    const std::optional<QString> name = deviceNameToApply(entered, current, serverRunning);
    // The name is stored before the restart. The restart then writes back the name the server
    // actually started with.
    if (!name || !page->write([&name](SettingsNotifier &s) { s.setDeviceName(*name); }))
        co_return;
    try {
        restartServerAndRescan(ui.container, *name, std::nullopt);
    } catch (const std::exception &e) {
        showFailure(page, e);
    }
}

QCoro::Task<> editNetworkSettings(QPointer<SettingsViewModel> page)
{
    if (!page)
        co_return;
    const UiContext &ui = page->ui();
    Container &container = ui.container;
    // An empty answer means the dialog saved nothing and no restart happens.
    const std::optional<std::int64_t> port = co_await showNetworkSettingsDialog(ui);
    if (!port)
        co_return;
    try {
        restartServerAndRescan(container, std::nullopt, *port);
    } catch (const std::exception &e) {
        // A failed restart is shown, but the multicast listener restart below still runs.
        showFailure(page, e);
    }
    // Waits the configured multicast delay and takes the container's stop source.
    co_await sleepFor(container.read(timingsProvider).multicastRestartDelay, container.stopSource());
    auto restart = container.read(nearbyDevicesProvider).restartMulticastListener();
    // The listener restart is awaited, so its failure propagates out of this coroutine.
    co_await std::move(restart);
}

QCoro::Task<> offerTranslationNotice(QPointer<SettingsViewModel> page)
{
    if (!page)
        co_return;
    const UiContext &ui = page->ui();
    // The notice appears only after a delay, and the page is checked again once the delay ends.
    co_await sleepFor(ui.container.read(timingsProvider).translationNoticeDelay, ui.container.stopSource());
    if (!page)
        co_return;
    const auto texts = currentTranslations(ui.container);
    const std::optional<bool> agreed = co_await showConfirmDialog(ui.dialogs, texts->translationNotice().noticeTitle(),
                                                                   texts->translationNotice().noticeMessage());
    // A dismissed dialog counts as refusal, and so does "no".
    if (agreed.value_or(false) && page)
        co_await showLanguageDialog(ui);
}

} // namespace kestrine
