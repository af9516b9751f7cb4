/*
 * Mirrors the home tab, the server's state and the gallery zoom from container notifiers into
 * properties, and keeps one page slot per tab. Tab changes are not applied directly: they dispatch
 * SetHomeTabAction, and followHomeTab picks up the result. The server problem flag stays false
 * until markInitialized is called. The drawer, the floating button and file drops are routed from
 * here; a successful drop imports into the gallery, returns to home and switches to the gallery
 * tab.
 */
#include "ui/home/HomeViewModel.h"

#include "ui/common/Navigator.h"
#include "ui/common/SnackbarHost.h"
#include "ui/common/UiContext.h"
#include "ui/dialogs/CaptureOptionsSheet.h"
#include "ui/dialogs/CommonDialogs.h"

#include "core/gallery/GalleryImport.h"
#include "core/startup/Logging.h"
#include "core/state/RunDetached.h"
#include "core/state/CoreProviders.h"
#include "i18n/I18nProviders.h"
#include "network/discovery/DiscoveryService.h"
#include "network/server/ServerNotifier.h"

#include <QFileInfo>
#include <QPointer>
#include <QVariantMap>

namespace kestrine {

namespace {
constexpr Logger log{"HomePage"};
}

HomeViewModel::HomeViewModel(const UiContext &ui, QObject *parent)
    : QObject(parent), m_ui(ui), m_currentTab(ui.container.read(homeTabProvider).state()),
      m_galleryZoom(static_cast<int>(ui.container.read(settingsProvider).state().galleryZoom))
{
    // One empty map per HomeTab value, so setTabPage can write by enum index without growing the
    // list.
    for (int i = 0; i < static_cast<int>(enumCount<HomeTab>()); ++i)
        m_tabPages.append(QVariantMap{});
    connect(&ui.container.read(homeTabProvider), &Notifier::changed, this, &HomeViewModel::followHomeTab);
    connect(&ui.container.read(serverProvider), &Notifier::changed, this, &HomeViewModel::followServer);
    // galleryZoomChanged is emitted only when the stored zoom value actually changes.
    connect(&ui.container.read(settingsProvider), &Notifier::changed, this, [this] {
        const int zoom = static_cast<int>(m_ui.container.read(settingsProvider).state().galleryZoom);
        if (zoom == m_galleryZoom)
            return;
        m_galleryZoom = zoom;
        emit galleryZoomChanged();
    });
}

void HomeViewModel::followHomeTab()
{
    const HomeTab tab = m_ui.container.read(homeTabProvider).state();
    if (tab == m_currentTab)
        return;
    m_currentTab = tab;
    emit currentTabChanged();
}

bool HomeViewModel::serverProblem() const
{
    // True only after markInitialized and while the server has no state.
    return m_initialized && !m_ui.container.read(serverProvider).state().has_value();
}

void HomeViewModel::followServer()
{
    const bool problem = serverProblem();
    if (problem == m_serverProblem)
        return;
    m_serverProblem = problem;
    emit serverProblemChanged();
}

// The first call emits serverProblemChanged even when the flag stays false, so views read it once;
// afterwards followServer emits only on changes.
void HomeViewModel::markInitialized()
{
    if (m_initialized)
        return;
    m_initialized = true;
    m_serverProblem = serverProblem();
    emit serverProblemChanged();
}

void HomeViewModel::setDropHover(bool hover)
{
    if (hover == m_dropHover)
        return;
    m_dropHover = hover;
    emit dropHoverChanged();
}

int HomeViewModel::galleryZoom() const { return m_galleryZoom; }

// The button is hidden only on the devices tab when no add-device callback is set.
bool HomeViewModel::floatingButtonShown() const { return m_currentTab != HomeTab::devices || m_addDevice; }

void HomeViewModel::setTabPage(HomeTab tab, const QUrl &source, QObject *model)
{
    // The page model gets this object as its Qt parent, so it is deleted along with the view
    // model.
    if (model)
        model->setParent(this);
    m_tabPages[static_cast<qsizetype>(enumIndex(tab))] =
        QVariantMap{{QStringLiteral("source"), source}, {QStringLiteral("model"), QVariant::fromValue(model)}};
    emit tabPagesChanged();
}

void HomeViewModel::switchHomeTab(int index)
{
    // Out-of-range indices are ignored; the index is cast straight to HomeTab, so it must follow
    // the enum's order.
    if (index < 0 || index >= static_cast<int>(enumCount<HomeTab>()))
        return;
    runDetached(log, QStringLiteral("Switching the tab failed"), [this, index] {
        return m_ui.container.read(homeTabProvider).dispatch(SetHomeTabAction(static_cast<HomeTab>(index)));
    });
}

void HomeViewModel::openHomeDestination(int index)
{
    runDetached(log, QStringLiteral("Opening a destination failed"), [this, index] { return openDestination(index); });
}

QCoro::Task<> HomeViewModel::openDestination(int index)
{
    emit drawerCloseRequested();
    // The drawer closes first; capture, gallery and devices indices go to switchHomeTab unchanged,
    // and any index not listed opens the server restart confirmation.
    switch (index) {
    case capture:
    case gallery:
    case devices:
        switchHomeTab(index);
        break;
    case settings:
        m_ui.navigator.push(QStringLiteral("settings"));
        break;
    case about:
        // The about page draws its icon as it is made, so nothing is loaded ahead of it; it is
        // only pushed while the home page is still there.
        if (m_ui.isRootMounted())
            m_ui.navigator.push(QStringLiteral("about"));
        break;
    default: {
        co_await confirmServerRestart();
    }
    }
}

QCoro::Task<> HomeViewModel::confirmServerRestart()
{
    // self guards against the model being destroyed during the sheet; ui is a local reference the
    // rest of the coroutine uses instead of m_ui.
    QPointer<HomeViewModel> self(this);
    const UiContext &ui = m_ui;
    const auto texts = currentTranslations(ui.container);
    const std::optional<bool> answer = co_await showConfirmSheet(
        ui.dialogs, texts->server().failureTitle(), texts->server().failureMessage(), texts->server().restart(), true);
    // A declined or dismissed sheet, or a destroyed model, stops here.
    if (answer != true || !self)
        co_return;
    try {
        // A private key whose store was away at start is asked for again first (bounded).
        co_await ui.container.read(serverProvider).restartServerRetryingKeyStore();
        if (ui.isRootMounted())
            ui.snackbars.showInfo(currentTranslations(ui.container)->messages().serverRestarted());
        // Discovery is rechecked only after the restart succeeded; any exception from either step
        // is logged and shown.
        co_await ui.container.read(discoveryServiceProvider).recheckAfterWake();
    } catch (const std::exception &e) {
        log.warning(QStringLiteral("Restarting the server failed"), QString::fromUtf8(e.what()));
        if (ui.isRootMounted())
            ui.snackbars.showError(QString::fromUtf8(e.what()));
    }
}

void HomeViewModel::pressFloatingButton()
{
    switch (m_currentTab) {
    case HomeTab::capture:
        runDetached(log, QStringLiteral("The capture options failed"), [this] { return showCaptureOptions(m_ui); });
        break;
    case HomeTab::gallery:
        try {
            // Any positive zoom goes back to 0, and 0 goes to 1.
            m_ui.container.read(settingsProvider).setGalleryZoom(m_galleryZoom == 0 ? 1 : 0);
        } catch (const std::exception &e) {
            m_ui.snackbars.showError(QString::fromUtf8(e.what()));
        }
        break;
    case HomeTab::devices:
        if (m_addDevice)
            m_addDevice();
        break;
    }
}

void HomeViewModel::dropUrls(const QList<QUrl> &urls)
{
    // No drag-leave comes before a drop, so the overlay goes here.
    setDropHover(false);
    QStringList paths;
    for (const QUrl &url : urls) {
        // Non-local URLs are dropped without notice.
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    onFilesDropped(paths);
}

void HomeViewModel::onFilesDropped(const QStringList &paths)
{
    Container &container = m_ui.container;
    GalleryNotifier &galleryNotifier = container.read(galleryProvider);
    qsizetype imported = 0;
    try {
        // A single directory is imported as a folder; anything else, mixed paths included, goes
        // through the image import. An exception leaves imported at 0, which shows as the failure
        // snackbar.
        if (paths.size() == 1 && QFileInfo(paths.first()).isDir())
            imported = importDroppedFolder(galleryNotifier, paths.first());
        else
            imported = importDroppedImages(galleryNotifier, paths);
    } catch (const std::exception &e) {
        log.warning(QStringLiteral("Importing dropped files failed"), QString::fromUtf8(e.what()));
    }
    // Nothing is shown or navigated once the home page is gone.
    if (!m_ui.isRootMounted())
        return;
    const auto texts = currentTranslations(container);
    if (imported == 0) {
        m_ui.snackbars.showError(texts->errors().failedToAddImages());
        return;
    }
    m_ui.snackbars.showInfo(texts->messages().imagesAdded(static_cast<int>(imported)));
    // Like the end of a receive session: a pairing request waiting for the user is not declined.
    m_ui.popToHome(true);
    // The gallery tab is dispatched after returning to home, so it shows the newly added images.
    switchHomeTab(static_cast<int>(HomeTab::gallery));
}

} // namespace kestrine
