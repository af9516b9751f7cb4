/*
 * Backs the diagnostics page. A NetworkLogModel follows the shared network log for display and
 * copying. The info sections are rebuilt on each read from the settings, the network state, the
 * platform and two cached readings. Those readings, the device information text and the display
 * list, come through Sources at construction and again on each info copy, so tests can replace the
 * platform and the clipboard. Settings and network state notices re-emit infoChanged so the view
 * reads the sections again. Resetting all data runs detached and asks for confirmation first.
 */
#include "ui/diagnostics/DiagnosticsViewModel.h"

#include "ui/diagnostics/DeviceInformation.h"
#include "ui/common/Formatters.h"
#include "ui/common/SnackbarHost.h"
#include "ui/common/UiContext.h"
#include "ui/dialogs/CommonDialogs.h"

#include "network/NetworkLog.h"
#include "network/discovery/NetworkStateNotifier.h"

#include "i18n/I18nProviders.h"

#include "core/prefs/DataReset.h"
#include "core/state/CoreProviders.h"
#include "core/state/RunDetached.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QSysInfo>

namespace kestrine {

namespace {

constexpr Logger diagnosticsLog{"Diagnostics"};

// Each id is the screen's index in Qt's list. The visible position is the top-left of the screen's
// available geometry, which leaves out areas the desktop reserves.
QList<DisplayFacts> screensOfThisDesktop()
{
    QList<DisplayFacts> displays;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QScreen *s = screens[i];
        displays.append({QString::number(i), s->name(), s->geometry().size(), s->availableGeometry().topLeft(),
                         s->availableGeometry().size(), s->devicePixelRatio()});
    }
    return displays;
}

} // namespace

DiagnosticsViewModel::Sources DiagnosticsViewModel::systemSources()
{
    Sources sources;
    // Runs the three steps of DeviceInformation as one call that returns the braced text.
    sources.deviceInformation = [] {
        return deviceInformationText(readDeviceInformation(systemDeviceInformationSources()));
    };
    sources.displays = screensOfThisDesktop;
    sources.copyToClipboard = [](const QString &text) { QGuiApplication::clipboard()->setText(text); };
    return sources;
}

// m_sources is declared before m_deviceInformation and m_displays, so it is already moved in when
// their initialisers call it.
DiagnosticsViewModel::DiagnosticsViewModel(const UiContext &ui, Sources sources, QObject *parent)
    : QObject(parent), m_ui(ui), m_sources(std::move(sources)),
      m_log(ui.container.read(networkLogProvider), [](const DateTime &t) { return formatLogTime(t); }),
      m_deviceInformation(m_sources.deviceInformation()), m_displays(m_sources.displays())
{
    // Count changes feed logEmpty; the entries themselves reach the view through the model's own
    // row signals.
    connect(&m_log, &NetworkLogModel::countChanged, this, &DiagnosticsViewModel::logEmptyChanged);
    // Only settings and network state raise infoChanged here; the cached device information and
    // displays change in copyInfo.
    connect(&ui.container.read(settingsProvider), &Notifier::changed, this, &DiagnosticsViewModel::infoChanged);
    connect(&ui.container.read(networkStateProvider), &Notifier::changed, this, &DiagnosticsViewModel::infoChanged);
}

DiagnosticsFacts DiagnosticsViewModel::facts() const
{
    DiagnosticsFacts f;
    // Settings, addresses and arguments are read fresh on each call; the device information and
    // displays come from the cached readings.
    f.settings = m_ui.container.read(settingsProvider).state();
    f.localIps = m_ui.container.read(networkStateProvider).state().localIps;
    f.osVersion = QSysInfo::prettyProductName();
    f.localeName = QLocale::system().name();
    f.executablePath = QCoreApplication::applicationFilePath();
    f.arguments = m_ui.container.read(argsProvider);
    f.deviceInformation = m_deviceInformation;
    f.displays = displaysText(m_displays);
    return f;
}

QList<InfoSection> DiagnosticsViewModel::sections() const
{
    // Translations are looked up on each call, so the titles follow the language current at the
    // time of the read.
    return infoSections(*currentTranslations(m_ui.container), facts());
}

QVariantList DiagnosticsViewModel::infoSectionList() const
{
    QVariantList list;
    for (const InfoSection &s : sections())
        list.append(QVariantMap{{QStringLiteral("title"), s.title}, {QStringLiteral("text"), s.text}});
    return list;
}

void DiagnosticsViewModel::copyLog()
{
    // The copied text has each line's "[time] " prefix, the same lines the page shows.
    m_sources.copyToClipboard(m_log.text());
    m_ui.snackbars.showInfo(currentTranslations(m_ui.container)->messages().copiedToClipboard());
}

// Clears the shared log itself; this page's model follows through the log's change notice and ends
// empty.
void DiagnosticsViewModel::clearLog() { m_ui.container.read(networkLogProvider).clear(); }

void DiagnosticsViewModel::copyInfo()
{
    // The copy asks the system again, as a bug report wants the state of now.
    m_deviceInformation = m_sources.deviceInformation();
    m_displays = m_sources.displays();
    // Emitted before copying, so the page shows the same fresh readings that go to the clipboard.
    emit infoChanged();
    m_sources.copyToClipboard(infoCopyText(sections()));
    m_ui.snackbars.showInfo(currentTranslations(m_ui.container)->messages().copiedToClipboard());
}

void DiagnosticsViewModel::resetAllData()
{
    // A QPointer lets the task see that the page was destroyed, for example while the dialog was
    // open.
    runDetached(diagnosticsLog, QStringLiteral("Resetting all data failed"),
                [page = QPointer(this)] { return confirmResetAllData(page); });
}

QCoro::Task<> confirmResetAllData(QPointer<DiagnosticsViewModel> page)
{
    if (!page)
        co_return;
    const UiContext &ui = page->ui();
    const auto texts = currentTranslations(ui.container);
    const std::optional<bool> confirmed =
        co_await showConfirmDialog(ui.dialogs, texts->confirm().resetSettings(), texts->confirm().resetWarning());
    // A dialog closed without an answer gives nullopt, which counts as no. The page is checked
    // again because it may have been destroyed during co_await.
    if (!confirmed.value_or(false) || !page)
        co_return;
    PersistenceService &persistence = ui.container.read(persistenceProvider);
    const QString folder = persistence.galleryPath();
    // The preferences are reset in the folder that holds the store's file; the gallery path is
    // used only to name the folder in the error message.
    const QString appData = QFileInfo(persistence.store().filePath()).absolutePath();
    if (!kestrine::resetAllData(ui.container, appData))
        ui.snackbars.showError(texts->errors().error() + QStringLiteral(": ") + folder);
}

} // namespace kestrine
