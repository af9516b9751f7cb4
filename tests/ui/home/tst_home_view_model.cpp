/*
 * Tests HomeViewModel against a UiFixture that holds a container, navigator, dialog host, snackbar
 * host and a mounted flag. The cases cover the drawer destinations, the server-problem flag and
 * its restart confirmation, files dropped into the gallery, and what the floating button does on
 * each tab. init builds a fresh fixture and model for every test and points the settings at a free
 * port, so the restart cases can start a real server. Each test scripts dialog answers in
 * m_ui->dialogs.answers before an awaited call, then reads the results back from the container's
 * providers, signal spies and the snackbar host.
 */
#include "ui/home/HomeViewModel.h"

#include "support/AwaitTask.h"
#include "support/TestIdentity.h"
#include "support/ScriptedKeyStores.h"
#include "support/UiFixture.h"

#include "core/gallery/GalleryStore.h"
#include "core/identity/SecurityProvider.h"
#include "network/server/ServerNotifier.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace kestrine;

namespace {

// Writes a 4x4 green PNG. A failed QVERIFY returns only from this helper: the failure is recorded,
// but the calling test keeps running.
void writePng(const QString &path)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    QVERIFY(image.save(path, "PNG"));
}

// Listening on port 0 lets the system choose a free port, which is read back and returned. The
// probe closes when it goes out of scope, so the server can bind that port later. A failed listen
// gives nullopt, and init then leaves the configured port as it is.
std::optional<std::int64_t> freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::Any, 0))
        return std::nullopt;
    return probe.serverPort();
}

} // namespace

// Registers the optional with Qt's meta-type system so that serverRestart_data can use it as a
// data column.
Q_DECLARE_METATYPE(std::optional<QVariant>)

// Runs in a namespace of its own: the restart cases start the real server.
class HomeViewModelTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // A new fixture and model for every test keep the dialog answers, the snackbars and the
        // running server from leaking between cases.
        m_ui = std::make_unique<test::UiFixture>();
        // When no free port is found, the port from the default settings stays in place.
        if (const auto port = freePort())
            m_ui->container.read(settingsProvider).setPort(*port);
        // The model is built from the fixture's UiContext, so it must be created after m_ui and
        // destroyed before it.
        m_home = std::make_unique<HomeViewModel>(m_ui->ui);
    }

    void cleanup()
    {
        // The model is destroyed first because it refers to the fixture's UiContext.
        m_home.reset();
        m_ui.reset();
    }

    // Each row gives the index passed to openDestination, the tab expected afterwards, the file
    // name of the pushed route (empty when nothing is pushed) and the dialog file expected to
    // open. For example, index 3 keeps tab 0 and pushes settings.qml, which registerRoutes maps to
    // qrc:/t/settings.qml.
    void destinations_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("pushedRoute");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("capture") << 0 << 0 << QString() << QString();
        QTest::newRow("gallery") << 1 << 1 << QString() << QString();
        QTest::newRow("devices") << 2 << 2 << QString() << QString();
        QTest::newRow("settings") << 3 << 0 << QStringLiteral("settings.qml") << QString();
        QTest::newRow("about") << 4 << 0 << QStringLiteral("about.qml") << QString();
        QTest::newRow("restart") << 5 << 0 << QString() << QStringLiteral("ConfirmSheet.qml");
    }

    void destinations()
    {
        QFETCH(int, index);
        QFETCH(int, tab);
        QFETCH(QString, pushedRoute);
        QFETCH(QString, dialog);
        // The routes must be registered before the call so that a push carries a URL whose
        // fileName can be compared.
        registerRoutes();
        QSignalSpy drawerCloses(m_home.get(), &HomeViewModel::drawerCloseRequested);
        QSignalSpy pushes(&m_ui->navigator, &Navigator::pushRequested);

        test::await(m_home->openDestination(index));

        // Every destination, including the pages and the dialog, closes the drawer exactly once.
        QCOMPARE(drawerCloses.count(), 1);
        QCOMPARE(m_home->currentTab(), tab);
        // The model's tab and the shared homeTabProvider state must agree, so other code that
        // reads the provider sees the same tab.
        QCOMPARE(m_ui->container.read(homeTabProvider).state(), static_cast<HomeTab>(tab));
        QCOMPARE(pushes.count(), pushedRoute.isEmpty() ? 0 : 1);
        if (!pushedRoute.isEmpty())
            QCOMPARE(pushes.first().first().toUrl().fileName(), pushedRoute);
        // For the restart row this is ConfirmSheet.qml; for every other row no dialog opens, so
        // lastFile stays empty.
        QCOMPARE(m_ui->dialogs.lastFile(), dialog);
    }

    void aboutIsNotPushedOnceTheHomePageIsGone()
    {
        registerRoutes();
        QSignalSpy pushes(&m_ui->navigator, &Navigator::pushRequested);
        // Clearing mounted makes the home page appear gone, so openDestination must not push the
        // route.
        m_ui->mounted = false;
        test::await(m_home->openDestination(HomeViewModel::about));
        QCOMPARE(pushes.count(), 0);
    }

    void serverRestart_data()
    {
        // true confirms the sheet, false declines it, and an empty optional stands for a dialog
        // closed without an answer.
        QTest::addColumn<std::optional<QVariant>>("answer");
        QTest::addColumn<bool>("restarted");
        QTest::newRow("confirmed") << std::optional<QVariant>(true) << true;
        QTest::newRow("declined") << std::optional<QVariant>(false) << false;
        QTest::newRow("dismissed") << std::optional<QVariant>() << false;
    }

    void serverRestart()
    {
        QFETCH(std::optional<QVariant>, answer);
        QFETCH(bool, restarted);
        ServerNotifier &server = m_ui->container.read(serverProvider);
        // The server was never started, so once start-up is marked done the stopped server counts
        // as a problem.
        m_home->markInitialized();
        QVERIFY(m_home->serverProblem());
        // One answer for the one confirm sheet the restart opens.
        m_ui->dialogs.answers = {answer};

        test::await(m_home->confirmServerRestart());

        const auto &sheet = m_ui->dialogs.opened.first().properties;
        QCOMPARE(sheet.value(QStringLiteral("title")).toString(), QStringLiteral("Server Failure"));
        QCOMPARE(sheet.value(QStringLiteral("confirmLabel")).toString(), QStringLiteral("Restart Server"));
        QCOMPARE(sheet.value(QStringLiteral("destructive")).toBool(), true);
        // The server state holds a value only while it runs, so it is set only in the confirmed
        // row.
        QCOMPARE(server.state().has_value(), restarted);
        QCOMPARE(m_home->serverProblem(), !restarted);
        // Only a successful restart shows a snackbar; declining or dismissing leaves the server
        // stopped without a message.
        QCOMPARE(m_ui->snackbars.isShown(), restarted);
        if (restarted) {
            QCOMPARE(m_ui->snackbars.text(), QStringLiteral("Server restarted"));
            QVERIFY(!m_ui->snackbars.isError());
        }
        // Stopping the server releases the port before the next test's fixture is built.
        server.stopServer();
    }

    void aRestartThatFailsShowsItsError()
    {
        // The blocker holds a port and the settings are pointed at it, so the restart cannot bind
        // and fails.
        QTcpServer blocker;
        QVERIFY(blocker.listen(QHostAddress::Any, 0));
        m_ui->container.read(settingsProvider).setPort(blocker.serverPort());
        m_home->markInitialized();
        m_ui->dialogs.answers = {QVariant(true)};

        test::await(m_home->confirmServerRestart());

        QVERIFY(!m_ui->container.read(serverProvider).state());
        QVERIFY(m_ui->snackbars.isShown());
        QVERIFY(m_ui->snackbars.isError());
        // Only a non-empty text is required, because it is the failure's own message and not a
        // fixed string.
        QVERIFY2(!m_ui->snackbars.text().isEmpty(), "the failure's own text");
        QVERIFY(m_home->serverProblem());
    }

    // A private key whose keyring was away at start: the server problem shows, its restart asks the
    // keyring again and says why while it stays away, and serves the same identity once it is back.
    void aKeyWaitingForItsKeyringIsAServerProblemUntilARestartFindsIt()
    {
        // The identity is stored protected by the keyring, and a scripted key store first answers
        // with the keyring away, leaving the file protector only.
        const StoredSecurityContext &identity = test::ownIdentity();
        auto keyring = test::keyringProtector();
        auto file = test::fileProtector();
        Container &container = m_ui->container;
        test::storeProtectedBy(container.read(persistenceProvider), *keyring, identity);
        auto stores = std::make_shared<test::ScriptedKeyStores>();
        stores->answer = test::keyringAway(file);
        container.overrideWith(keyProtectorSourceProvider, std::shared_ptr<KeyProtectorSource>(stores));
        // What start-up reads when the keyring did not answer.
        SecurityContextReading reading = readSecurityContext(container.read(persistenceProvider), stores->answer);
        QVERIFY(reading.lock);
        const QString reason = reading.lock->message();
        // The security provider is built from that reading with its lock still set, so starting
        // the server throws IdentityLockedError just as it did at start-up.
        container.overrideWith(securityProvider, std::make_shared<SecurityNotifier>(
                                                     container, std::move(reading.identity), std::move(reading.lock)));
        ServerNotifier &server = container.read(serverProvider);
        QVERIFY_THROWS_EXCEPTION(IdentityLockedError, server.startServerFromSettings());
        m_home->markInitialized();
        QVERIFY(m_home->serverProblem());

        m_ui->dialogs.answers = {QVariant(true)};
        test::await(m_home->confirmServerRestart());
        // Each restart asks the key store once, so the count rises by one per confirmed restart.
        QCOMPARE(stores->asked, 1);
        QVERIFY(!server.state());
        QVERIFY(m_home->serverProblem());
        QVERIFY(m_ui->snackbars.isError());
        // While the keyring stays away, the snackbar repeats the lock message captured at
        // start-up, naming the keyring and the reason.
        QCOMPARE(m_ui->snackbars.text(), reason);
        QVERIFY2(reason.contains(test::kKeyringName) && reason.contains(test::kKeyringAwayReason),
                 qPrintable(reason));

        // With the keyring back, the second restart unlocks the stored identity and starts the
        // server.
        stores->answer = test::keyringBack(keyring, file);
        m_ui->dialogs.answers = {QVariant(true)};
        test::await(m_home->confirmServerRestart());
        QCOMPARE(stores->asked, 2);
        QVERIFY(server.state());
        QVERIFY(!m_home->serverProblem());
        QVERIFY(!m_ui->snackbars.isError());
        QCOMPARE(m_ui->snackbars.text(), QStringLiteral("Server restarted"));
        // The server now serves the same identity that was stored before the keyring went away.
        QCOMPARE(container.read(securityProvider).state(), identity);
        server.stopServer();
    }

    void aStoppedServerIsAProblemOnlyAfterStartUp()
    {
        QSignalSpy problems(m_home.get(), &HomeViewModel::serverProblemChanged);
        // Before markInitialized a server that is not running is not a problem, so the flag stays
        // false.
        QVERIFY(!m_home->serverProblem());
        ServerNotifier &server = m_ui->container.read(serverProvider);
        server.startServerFromSettings();
        m_home->markInitialized();
        QVERIFY(!m_home->serverProblem());
        server.stopServer();
        QVERIFY(m_home->serverProblem());
        server.startServerFromSettings();
        QVERIFY(!m_home->serverProblem());
        // At least one change is signalled when the server stops and one when it starts again.
        QVERIFY(problems.count() >= 2);
        server.stopServer();
    }

    void drops_data()
    {
        // The source folder holds dir/a.png, dir/sub/b.png, one.png, two.PNG and notes.txt.
        // Dropping "dir/" on its own imports 2 images, including the one in the subfolder. When
        // dir and one.png are dropped together, only one.png is imported. two.PNG counts as a PNG,
        // so the extension check ignores case. A text file alone adds 0 images and shows the error
        // text. With the page gone, the image is still stored but no snackbar appears.
        QTest::addColumn<QStringList>("dropped"); // names under the drop folder; "dir/" is the folder
        QTest::addColumn<bool>("mounted");
        QTest::addColumn<int>("added");
        QTest::addColumn<QString>("snackbar");
        QTest::newRow("one folder imports its PNG files") << QStringList{QStringLiteral("dir/")} << true << 2
                                                          << QStringLiteral("2 images added to Gallery");
        QTest::newRow("one PNG") << QStringList{QStringLiteral("one.png")} << true << 1 << QStringLiteral("Image added to Gallery");
        QTest::newRow("a folder with a file: only the PNG files dropped")
            << QStringList{QStringLiteral("dir/"), QStringLiteral("one.png")} << true << 1 << QStringLiteral("Image added to Gallery");
        QTest::newRow("two PNGs and a text") << QStringList{QStringLiteral("one.png"), QStringLiteral("two.PNG"), QStringLiteral("notes.txt")} << true << 2
                                             << QStringLiteral("2 images added to Gallery");
        QTest::newRow("nothing to import") << QStringList{QStringLiteral("notes.txt")} << true << 0
                                           << QStringLiteral("Failed to add images to Gallery");
        QTest::newRow("page gone: stored, nothing shown") << QStringList{QStringLiteral("one.png")} << false << 1 << QString();
    }

    void drops()
    {
        QFETCH(QStringList, dropped);
        QFETCH(bool, mounted);
        QFETCH(int, added);
        QFETCH(QString, snackbar);
        QTemporaryDir source;
        QDir(source.path()).mkpath(QStringLiteral("dir/sub"));
        writePng(source.filePath(QStringLiteral("dir/a.png")));
        writePng(source.filePath(QStringLiteral("dir/sub/b.png")));
        writePng(source.filePath(QStringLiteral("one.png")));
        writePng(source.filePath(QStringLiteral("two.PNG")));
        QFile text(source.filePath(QStringLiteral("notes.txt")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("text");
        text.close();

        QList<QUrl> urls;
        for (const QString &name : dropped)
            urls << QUrl::fromLocalFile(source.filePath(name.chopped(name.endsWith(u'/') ? 1 : 0)));
        QSignalSpy popsToHome(&m_ui->navigator, &Navigator::popToHomeRequested);
        // A navigator depth of 2 puts a page above home, so a successful drop has to ask for a pop
        // back to home.
        m_ui->navigator.setDepth(2);
        m_ui->mounted = mounted;
        // Hover is turned on first so the test can check that dropUrls turns it off.
        m_home->setDropHover(true);

        // dropUrls is not awaited; its results are checked right after the call.
        m_home->dropUrls(urls);

        QVERIFY(!m_home->dropHover());
        QCOMPARE(m_ui->container.read(galleryProvider).state().size(), added);
        QCOMPARE(m_ui->snackbars.isShown(), !snackbar.isEmpty());
        if (!snackbar.isEmpty()) {
            QCOMPARE(m_ui->snackbars.text(), snackbar);
            // The snackbar is an error exactly when nothing was added.
            QCOMPARE(m_ui->snackbars.isError(), added == 0);
        }
        // The view moves to the gallery tab and pops to home only when the page is still mounted
        // and at least one image was added; the pop request's argument is true.
        const bool moved = mounted && added > 0;
        QCOMPARE(m_home->currentTab(), moved ? 1 : 0);
        QCOMPARE(popsToHome.count(), moved ? 1 : 0);
        if (moved)
            QCOMPARE(popsToHome.first().first().toBool(), true);
    }

    void galleryButtonTogglesTheZoom()
    {
        // Switching to tab 1 is waited for with QTRY_COMPARE before the button is pressed.
        m_home->switchHomeTab(1);
        QTRY_COMPARE(m_home->currentTab(), 1);
        m_home->pressFloatingButton();
        // On the gallery tab the button toggles the zoom between 0 and 1 and writes the new value
        // to the persisted galleryZoom setting.
        QCOMPARE(m_home->galleryZoom(), 1);
        QCOMPARE(m_ui->container.read(persistenceProvider).store().getInt(settings::galleryZoom.key),
                 std::optional<std::int64_t>(1));
        m_home->pressFloatingButton();
        QCOMPARE(m_home->galleryZoom(), 0);
    }

    void captureButtonOpensTheOptions()
    {
        // On the default capture tab the button opens the capture options sheet.
        m_home->pressFloatingButton();
        QTRY_COMPARE(m_ui->dialogs.lastFile(), QStringLiteral("CaptureOptionsSheet.qml"));
    }

    void devicesButtonShowsOnlyWithTheChooser()
    {
        // On the devices tab the button stays hidden until an add-device action is set; pressing
        // it then runs that action once.
        m_home->switchHomeTab(2);
        QTRY_COMPARE(m_home->currentTab(), 2);
        QVERIFY(!m_home->floatingButtonShown());
        int opened = 0;
        m_home->setAddDeviceAction([&opened] { ++opened; });
        QVERIFY(m_home->floatingButtonShown());
        m_home->pressFloatingButton();
        QCOMPARE(opened, 1);
    }

private:
    // Both routes point at qrc:/t/ URLs whose file names are what the destination rows compare.
    void registerRoutes()
    {
        m_ui->navigator.registerRoute(QStringLiteral("settings"), QUrl(QStringLiteral("qrc:/t/settings.qml")));
        m_ui->navigator.registerRoute(QStringLiteral("about"), QUrl(QStringLiteral("qrc:/t/about.qml")));
    }

    std::unique_ptr<test::UiFixture> m_ui;
    std::unique_ptr<HomeViewModel> m_home;
};

QTEST_MAIN(HomeViewModelTest)
#include "tst_home_view_model.moc"
