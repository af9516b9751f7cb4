/*
 * Drives the real UiShell window on an offscreen platform with QTest input and checks what is
 * found on screen. init builds a discovery fixture with a temporary gallery folder, a fake desktop
 * integration and a translation provider installed into a fresh QQmlEngine. It then loads the
 * window, attaches the container, and waits until the window is active and shows a Capture button.
 * cleanup tears these down in a fixed order. Tests resize across the 700-pixel threshold, send
 * keys, push navigator routes, open dialogs and snackbars, and feed drag-and-drop events, finding
 * items by text or tooltip.
 */
#include "ui/shell/ShellController.h"
#include "ui/shell/UiShell.h"

#include "support/DiscoveryFixture.h"
#include "support/FakeDesktopIntegration.h"
#include "support/PendingTask.h"
#include "support/QuickItems.h"

#include "ui/common/UiContext.h"
#include "ui/dialogs/CommonDialogs.h"
#include "ui/home/HomeViewModel.h"

#include "core/gallery/GalleryStore.h"
#include "i18n/I18nProviders.h"
#include "i18n/TranslationProvider.h"
#include "network/NetworkUiHooks.h"

#include <QDir>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QQmlEngine>
#include <QTest>

using namespace kestrine;
using test::clickItem;
using test::findButton;
using test::findShown;
using test::startTask;

// The real window on an offscreen platform: the two layouts, the shortcuts, the network's hooks,
// closing what lies above the home page, and the window-wide drop.
class ShellTest : public QObject {
    Q_OBJECT
private slots:
    void compactBelow700_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("compact");
        // The threshold is strict: 699.9 is compact and exactly 700 is wide.
        QTest::newRow("699.9") << 699.9 << true;
        QTest::newRow("700") << 700.0 << false;
        QTest::newRow("400") << 400.0 << true;
        QTest::newRow("1920") << 1920.0 << false;
    }

    void compactBelow700()
    {
        QFETCH(qreal, width);
        QFETCH(bool, compact);
        QCOMPARE(ShellController::isCompact(width), compact);
    }

    void init()
    {
        // Each test gets a fresh fixture, engine and window, so state from one test cannot leak
        // into the next.
        m_fixture = std::make_unique<test::DiscoveryFixture>();
        Container &container = m_fixture->container;
        const QString gallery = m_fixture->dir.filePath(QStringLiteral("Gallery"));
        QDir().mkpath(gallery);
        // Points the gallery at a folder inside the fixture's directory, so dropped images land
        // there.
        container.read(persistenceProvider).store().setString(settings::galleryPath.key, gallery);
        container.overrideWith(dynamicColorsProvider, std::make_shared<std::optional<DynamicColors>>());
        m_desktop = std::make_shared<test::FakeDesktopIntegration>();
        container.overrideWith<DesktopIntegration>(desktopIntegrationProvider, m_desktop);
        m_engine = std::make_unique<QQmlEngine>();
        m_texts = std::make_unique<TranslationProvider>(container.read(localeSettingsProvider));
        m_texts->install(*m_engine);
        m_shell = std::make_unique<UiShell>(*m_engine, ThemeInputs{});
        m_window = m_shell->loadWindow();
        // The callback counts bring-forward requests, which networkHooksReachTheWindow checks.
        m_shell->attach(container, [this] { ++m_broughtForward; });
        // The extra waiting route gives tests a page that popToHome(true) keeps.
        m_shell->objects().navigator.registerRoute(
            QStringLiteral("waiting"), QUrl::fromLocalFile(QStringLiteral(SHELL_QML_DIR "/WaitingPage.qml")));
        m_window->resize(900, 640);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        // Waits until the home page shows its Capture button before any test runs.
        QTRY_VERIFY(findButton(*m_window, QStringLiteral("Capture")));
    }

    void cleanup()
    {
        // The window first, then the engine, then what the engine's context pointed to.
        delete m_shell->window();
        m_engine.reset();
        m_shell.reset();
        m_texts.reset();
        m_fixture.reset();
    }

    void layoutsFollowTheWindowWidth()
    {
        m_window->resize(699, 640);
        // QTRY is needed because the layout switches only after the resize is processed.
        QTRY_VERIFY(findShown(*m_window, QStringLiteral("Menu"), "tooltip"));
        // Compact: app bar and bottom bar; the side panel's entries are gone.
        QVERIFY(findShown(*m_window, QStringLiteral("Settings"), "tooltip"));
        // About lives only in the side panel, so its absence shows the compact layout is active.
        QVERIFY(!findButton(*m_window, QStringLiteral("About")));
        QVERIFY(findButton(*m_window, QStringLiteral("Gallery")));

        m_window->resize(700, 640);
        QTRY_VERIFY(!findShown(*m_window, QStringLiteral("Menu"), "tooltip"));
        QVERIFY(findButton(*m_window, QStringLiteral("About")));
        QVERIFY(findButton(*m_window, QStringLiteral("Settings")));
    }

    void theDrawerClosesWhenTheWindowWidens()
    {
        m_window->resize(600, 640);
        QTRY_VERIFY(findShown(*m_window, QStringLiteral("Menu"), "tooltip"));
        // Opening the drawer from the Menu button adds a popup; widening the window must close it.
        clickItem(*m_window, findShown(*m_window, QStringLiteral("Menu"), "tooltip"));
        QTRY_VERIFY(findButton(*m_window, QStringLiteral("About")));
        QVERIFY(test::waitOpened(m_shell->objects().popups));
        m_window->resize(900, 640);
        QTRY_COMPARE(m_shell->objects().popups.count(), 0);
    }

    void tabsSwitchFromTheSidePanel()
    {
        clickItem(*m_window, findButton(*m_window, QStringLiteral("Gallery")));
        QTRY_COMPARE(m_shell->home()->currentTab(), 1);
        // The tab choice also reaches the homeTabProvider state, not just the view.
        QCOMPARE(m_fixture->container.read(homeTabProvider).state(), HomeTab::gallery);
        // The gallery's floating button is the zoom.
        QVERIFY(findShown(*m_window, QStringLiteral("Zoom In"), "tooltip"));
    }

    void escapeClosesTheDialogFirstThenThePage()
    {
        Navigator &navigator = m_shell->objects().navigator;
        // push succeeds for settings without the test registering that route.
        QVERIFY(navigator.push(QStringLiteral("settings")));
        QTRY_COMPARE(navigator.depth(), 2);
        auto dialog = startTask(showConfirmDialog(m_shell->context().dialogs, QStringLiteral("Reset settings?"), QString()));
        QVERIFY(test::waitOpened(m_shell->objects().popups));

        // The first Escape dismisses the dialog, which resolves as nullopt, and leaves the page
        // open.
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(dialog->done);
        QCOMPARE(*dialog->result, std::nullopt);
        QCOMPARE(navigator.depth(), 2);

        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_COMPARE(navigator.depth(), 1);
        // On the home page Escape does nothing, so depth stays at 1.
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTest::qWait(100);
        QCOMPARE(navigator.depth(), 1);
    }

    void controlQQuitsWithADialogOpen()
    {
        auto dialog = startTask(showConfirmDialog(m_shell->context().dialogs, QStringLiteral("Reset settings?"), QString()));
        QVERIFY(test::waitOpened(m_shell->objects().popups));
        // Ctrl+Q reaches the desktop quit even while a dialog is open.
        QTest::keyClick(m_window, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(m_desktop->calls, QStringList{QStringLiteral("quitApplication")});
    }

    void popToHomeClosesDialogsAndKeepsAWaitingApproval()
    {
        Navigator &navigator = m_shell->objects().navigator;
        navigator.push(QStringLiteral("settings"));
        navigator.push(QStringLiteral("waiting"));
        navigator.push(QStringLiteral("about"));
        QTRY_COMPARE(navigator.depth(), 4);
        auto dialog = startTask(showConfirmDialog(m_shell->context().dialogs, QStringLiteral("Delete?"), QString()));
        QVERIFY(test::waitOpened(m_shell->objects().popups));

        // popToHome(true) closes the dialog and stops at the waiting page, leaving depth 3 (home,
        // settings, waiting); popToHome(false) then pops down to home.
        m_shell->context().popToHome(true);
        QTRY_VERIFY(dialog->done);
        QCOMPARE(*dialog->result, std::nullopt);
        QTRY_COMPARE(navigator.depth(), 3);
        QVERIFY(findShown(*m_window, QStringLiteral("Waiting")));

        m_shell->context().popToHome(false);
        QTRY_COMPARE(navigator.depth(), 1);
    }

    void pagesOwnTheirModels()
    {
        Navigator &navigator = m_shell->objects().navigator;
        // The QPointer becomes null once the model is deleted, which is how the pop is seen to
        // free it.
        QPointer<QObject> model = new QObject;
        navigator.registerRoute(QStringLiteral("owned"),
                                QUrl::fromLocalFile(QStringLiteral(SHELL_QML_DIR "/WaitingPage.qml")),
                                [model](const QVariantMap &) { return model.data(); });
        navigator.push(QStringLiteral("owned"));
        QTRY_COMPARE(navigator.depth(), 2);
        QVERIFY(model);
        // The model is not parented to the navigator; it is freed together with its page.
        QVERIFY(model->parent() != &navigator);
        navigator.pop();
        QTRY_VERIFY(!model);
    }

    void networkHooksReachTheWindow()
    {
        const std::shared_ptr<NetworkUiHooks> hooks = m_fixture->container.get(networkUiHooksProvider);
        QVERIFY(hooks->isRootMounted());

        hooks->showErrorSnackbar(QStringLiteral("<b>Bob</b>: Screen capture failed"));
        QTRY_VERIFY(findShown(*m_window, QStringLiteral("<b>Bob</b>: Screen capture failed")));

        // bringWindowForward calls the callback passed to attach.
        hooks->bringWindowForward();
        QCOMPARE(m_broughtForward, 1);

        auto pairing = startTask(hooks->confirmPairingRequest(QStringLiteral("Pair with device?"),
                                                              QStringLiteral("Approve it there."),
                                                              QStringLiteral("Send pairing request")));
        QTRY_VERIFY(findButton(*m_window, QStringLiteral("Send pairing request")));
        QVERIFY(findShown(*m_window, QStringLiteral("Approve it there.")));
        clickItem(*m_window, findButton(*m_window, QStringLiteral("Send pairing request")));
        QTRY_VERIFY(pairing->done);
        // Clicking the confirm button resolves true; clicking Cancel below resolves false.
        QCOMPARE(*pairing->result, std::optional<bool>(true));

        auto removal = startTask(hooks->confirm(QStringLiteral("Delete Bob?"), QStringLiteral("This action cannot be undone.")));
        QTRY_VERIFY(findShown(*m_window, QStringLiteral("Delete Bob?")));
        QVERIFY(findShown(*m_window, QStringLiteral("This action cannot be undone.")));
        clickItem(*m_window, findButton(*m_window, QStringLiteral("Cancel")));
        QTRY_VERIFY(removal->done);
        QCOMPARE(*removal->result, std::optional<bool>(false));
    }

    void theSnackbarActsOnceAndCloses()
    {
        int opened = 0;
        m_shell->snackbars().showInfo(QStringLiteral("Screenshot added to Gallery"), QStringLiteral("Open"),
                                      [&opened] { ++opened; });
        QTRY_VERIFY(findButton(*m_window, QStringLiteral("Open")));
        // An info snackbar with an action has no Close button; the error snackbar below does.
        QVERIFY(!findShown(*m_window, QStringLiteral("Close"), "tooltip"));
        clickItem(*m_window, findButton(*m_window, QStringLiteral("Open")));
        // The action runs once on click, and the snackbar then closes.
        QCOMPARE(opened, 1);
        QTRY_VERIFY(!findButton(*m_window, QStringLiteral("Open")));

        m_shell->snackbars().showError(QStringLiteral("Failed to add images to Gallery"));
        QTRY_VERIFY(findShown(*m_window, QStringLiteral("Close"), "tooltip"));
        clickItem(*m_window, findShown(*m_window, QStringLiteral("Close"), "tooltip"));
        QTRY_VERIFY(!m_shell->snackbars().isShown());
    }

    void theSnackbarCoversNeitherTheBottomBarNorTheFloatingButton_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("compact") << 600;
        QTest::newRow("wide") << 900;
    }

    void theSnackbarCoversNeitherTheBottomBarNorTheFloatingButton()
    {
        QFETCH(int, width);
        m_window->resize(width, 640);
        QTRY_COMPARE(findShown(*m_window, QStringLiteral("Menu"), "tooltip") != nullptr, width < 700);
        m_shell->snackbars().showInfo(QStringLiteral("Server restarted"));
        QTRY_VERIFY(findShown(*m_window, QStringLiteral("Server restarted")));
        QQuickItem *bar = findShown(*m_window, QStringLiteral("Server restarted"));
        // Walks up from the text item to the popup item, so the whole snackbar's rectangle is
        // measured.
        while (bar && !bar->inherits("QQuickPopupItem"))
            bar = bar->parentItem();
        QVERIFY(bar);
        // Maps an item's own origin into scene coordinates, so items under different parents can
        // be compared.
        const auto sceneRect = [](QQuickItem *item) {
            return QRectF(item->mapToScene(QPointF(0, 0)), QSizeF(item->width(), item->height()));
        };
        QQuickItem *fab = findShown(*m_window, QStringLiteral("Capture Options"), "tooltip");
        QVERIFY(fab);
        // The floating button rises above the snackbar (it moves in an animation).
        QTRY_VERIFY(sceneRect(fab).bottom() <= sceneRect(bar).top());
        QVERIFY(sceneRect(fab).top() >= 0);
        if (width < 700) {
            QQuickItem *galleryTab = findButton(*m_window, QStringLiteral("Gallery"));
            QVERIFY(galleryTab);
            // In the compact layout the snackbar must sit above the bottom bar's Gallery tab.
            QVERIFY(sceneRect(bar).bottom() <= sceneRect(galleryTab).top());
        } else {
            QVERIFY(sceneRect(bar).bottom() <= m_window->height());
        }

        // Without the snackbar the button goes back to its place near the bottom.
        m_shell->snackbars().dismiss();
        QTRY_VERIFY(!findShown(*m_window, QStringLiteral("Server restarted")));
        // With the fab's bottom below the snackbar's last top, the button is shown to have moved
        // back down.
        QTRY_VERIFY(sceneRect(fab).bottom() > sceneRect(bar).top());
    }

    void theRestartShowsOnceStartUpIsOverInOnePlaceOnly()
    {
        m_window->resize(900, 640);
        QTest::qWait(50);
        // The restart button appears only after markInitialized.
        QVERIFY(!findButton(*m_window, QStringLiteral("Restart Server")));
        m_shell->home()->markInitialized();
        QTRY_VERIFY(findButton(*m_window, QStringLiteral("Restart Server")));
        // In the wide layout it is a labelled button, not an icon with a tooltip.
        QVERIFY(!findShown(*m_window, QStringLiteral("Restart Server"), "tooltip"));

        m_window->resize(650, 640);
        // In the compact layout it becomes a tooltip icon, the labelled button goes, and the
        // Settings icon is not shown.
        QTRY_VERIFY(findShown(*m_window, QStringLiteral("Restart Server"), "tooltip"));
        QVERIFY(!findButton(*m_window, QStringLiteral("Restart Server")));
        QVERIFY(!findShown(*m_window, QStringLiteral("Settings"), "tooltip"));
    }

    void droppingTwoImagesAddsThemAndShowsTheGallery()
    {
        QTemporaryDir source;
        QList<QUrl> urls;
        for (const char *name : {"a.png", "b.png"}) {
            // Small 4x4 PNG files are all the drop needs.
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(Qt::yellow);
            QVERIFY(image.save(source.filePath(QString::fromLatin1(name))));
            urls << QUrl::fromLocalFile(source.filePath(QString::fromLatin1(name)));
        }
        QMimeData mime;
        mime.setUrls(urls);
        const QPoint at(450, 300);

        // The enter and move events make the window show its drop hover overlay.
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_window, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_window, &move);
        QTRY_VERIFY(m_shell->home()->dropHover());
        QTRY_VERIFY(findShown(*m_window, QStringLiteral("Add images to Gallery")));

        // A real drop brings no drag-leave before it.
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_window, &drop);

        // Both files end up in the gallery store.
        QTRY_COMPARE(m_fixture->container.read(galleryProvider).state().size(), 2);
        QVERIFY(!m_shell->home()->dropHover());
        QTRY_VERIFY(findShown(*m_window, QStringLiteral("2 images added to Gallery")));
        // A successful drop switches to the gallery tab, index 1.
        QCOMPARE(m_shell->home()->currentTab(), 1);
        QTRY_VERIFY(!findShown(*m_window, QStringLiteral("Add images to Gallery")));
    }

private:
    std::unique_ptr<test::DiscoveryFixture> m_fixture;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<TranslationProvider> m_texts;
    std::unique_ptr<UiShell> m_shell;
    // Deleted in cleanup through m_shell->window(), before the engine is reset.
    QQuickWindow *m_window = nullptr;
    std::shared_ptr<test::FakeDesktopIntegration> m_desktop;
    int m_broughtForward = 0;
};

QTEST_MAIN(ShellTest)
#include "tst_shell.moc"
