/*
 * Tests DesktopShell with a real window and tray over a fresh preferences store. The tests cover
 * what closing does under each close-to-tray and tray setting, how window geometry is saved, that
 * quitting ends once with 0, the tray menu across languages, and autostart and firewall through
 * the DesktopIntegration interface. The injected exit function records exit codes instead of
 * ending the process.
 */
#include "app/DesktopShell.h"

#include "i18n/LocaleSettings.h"
#include "platform/tray/TrayIcon.h"

#include "support/AwaitTask.h"
#include "support/LogRecorder.h"
#include "support/StoreTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QWindow>

using namespace kestrine;
using namespace Qt::Literals::StringLiterals;
using kestrine::test::await;
using kestrine::test::LogRecorder;
using kestrine::test::StoreFixture;
using kestrine::test::WritesFail;

namespace {
// One shell over a fresh preferences file and a plain window, with the process's exit recorded.
struct ShellFixture {
    StoreFixture store;
    QTemporaryDir config;
    LocaleSettings locale;
    QList<int> exits;
    // trayAvailable reads this field on each call, so a test can take the tray away after the
    // shell exists.
    bool trayShown = true;
    QStringList firewallRuns;
    std::unique_ptr<DesktopShell> shell;
    QWindow window;

    ShellFixture()
    {
        DesktopShell::Environment env;
        // Records each exit code, so tests can check that the process would end exactly once and
        // with 0.
        env.exit = [this](int code) { exits << code; };
        env.trayAvailable = [this] { return trayShown; };
        // A named connection that is never connected, so no real system bus is used.
        env.systemBus = [] { return QDBusConnection(QStringLiteral("no bus")); };
        env.commandRunner = std::make_shared<ProcessRunner>();
        // Empty tools mean no firewall tool is found, which the last test expects as notAvailable.
        env.firewallTools = [] { return FirewallTools{}; };
        env.executablePath = QStringLiteral("/opt/kestrine/bin/kestrine");
        // Autostart entries go into the temporary config folder, which is removed with the
        // fixture.
        env.autostartFolder = QDir(config.path()).filePath(QStringLiteral("autostart"));
        // A short announcement limit keeps the tests that quit from waiting long.
        env.announceLimit = std::chrono::milliseconds(200);
        shell = std::make_unique<DesktopShell>(locale, env);
        shell->initTray();
        shell->initWindow(&window, *store.persistence);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    QStringList menuTexts() const
    {
        QStringList texts;
        // Each entry is written as objectName=text, so both the stable object name and the
        // translated label are compared.
        for (const QAction *action : shell->tray()->menu().actions())
            texts << action->objectName() + QLatin1Char('=') + action->text();
        return texts;
    }
};
} // namespace

class TestDesktopShell : public QObject {
    Q_OBJECT
private slots:
    // close-to-tray and a tray at the moment of closing: hidden, the process goes on. Otherwise:
    // the process ends with 0. The geometry is saved first either way.
    void close_data()
    {
        QTest::addColumn<bool>("closeToTray");
        QTest::addColumn<bool>("trayShown");
        QTest::addColumn<bool>("hides");
        QTest::newRow("close to tray, tray shown") << true << true << true;
        QTest::newRow("close to tray, no tray") << true << false << false;
        // Only close-to-tray together with a shown tray hides the window. Each of the other two
        // rows quits for one of the two reasons.
        QTest::newRow("quit on close, tray shown") << false << true << false;
    }
    void close()
    {
        QFETCH(bool, closeToTray);
        QFETCH(bool, trayShown);
        QFETCH(bool, hides);
        ShellFixture f;
        f.store.persistence->set(settings::closeToTray, closeToTray);
        f.trayShown = trayShown;
        f.window.setFramePosition(QPoint(120, 80));
        f.window.resize(640, 520);

        f.window.close();

        QCOMPARE(f.window.isVisible(), !hides);
        // Hiding records no exit; quitting records a single 0.
        QCOMPARE(f.exits, hides ? QList<int>{} : QList<int>{0});
        QCOMPARE(f.shell->tray()->isVisible(), hides);
        // Read back through a new PreferencesStore from the file on disk, so the geometry must
        // have been written, not just held in memory.
        const PreferencesStore saved = PreferencesStore::open(f.store.prefsPath);
        QCOMPARE(saved.getDouble(prefkeys::windowPosX), std::optional<double>(120));
        QCOMPARE(saved.getDouble(prefkeys::windowPosY), std::optional<double>(80));
        QCOMPARE(saved.getDouble(prefkeys::windowWidth), std::optional<double>(640));
        QCOMPARE(saved.getDouble(prefkeys::windowHeight), std::optional<double>(520));
    }

    // The settings decide once the container exists: the switch on the settings page counts,
    // not what the file held at start.
    void closeFollowsTheSettings()
    {
        ShellFixture f;
        // After attachContainer the live settings decide. Switching close-to-tray off here must
        // win over the preferences file, whose setting would otherwise keep the process running.
        f.shell->attachContainer(*f.store.container);
        f.store.container->read(settingsProvider).setCloseToTray(false);
        f.window.close();
        QCOMPARE(f.exits, QList<int>{0});
    }

    void failedGeometryWriteStillCloses()
    {
        ShellFixture f;
        LogRecorder log;
        {
            // Writes fail only inside this block. The close must still go through and log a
            // warning from WindowWatcher.
            WritesFail failing;
            f.window.close();
        }
        QVERIFY(!f.window.isVisible());
        QVERIFY(std::any_of(log.records().begin(), log.records().end(), [](const LogRecord &r) {
            return r.loggerName == QLatin1String("WindowWatcher") && r.message == QLatin1String("Failed to close window") &&
                   r.level == LogLevel::Warning;
        }));
    }

    void movesAndResizesAreSaved()
    {
        ShellFixture f;
        f.window.setFramePosition(QPoint(300, 200));
        // QTRY because the save follows the window's move events rather than happening at once.
        QTRY_COMPARE(f.store.persistence->readWindowGeometry().position, std::optional<QPointF>(QPointF(300, 200)));
        f.window.resize(700, 650);
        QTRY_COMPARE(f.store.persistence->readWindowGeometry().size, std::optional<QSizeF>(QSizeF(700, 650)));
        // A maximised size is not the size to open with.
        f.window.showMaximized();
        // The wait gives a save caused by maximising a chance to happen; the saved size must still
        // be the normal 700×650.
        QTest::qWait(50);
        QCOMPARE(f.store.persistence->readWindowGeometry().size, std::optional<QSizeF>(QSizeF(700, 650)));
    }

    void quitEndsOnceWithZero()
    {
        ShellFixture f;
        f.shell->quitApplication();
        // A second call must not add a second exit code.
        f.shell->quitApplication();
        QTRY_COMPARE(f.exits, QList<int>{0});
        // Waiting after the first exit lets a delayed second exit show up before the final check.
        QTest::qWait(50);
        QCOMPARE(f.exits, QList<int>{0});
        QVERIFY(!f.shell->tray()->isVisible());
    }

    // The session's end (the session manager asks the application to quit) never takes the
    // close path: with close-to-tray and a tray it would only hide the window.
    void sessionEndQuitsWithoutHiding()
    {
        ShellFixture f;
        QEvent quit(QEvent::Quit);
        // A Quit event sent straight to the application. It must end the process with 0 without
        // going through the window's close.
        QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
        QTRY_COMPARE(f.exits, QList<int>{0});
        QVERIFY(f.window.isVisible());
    }

    void terminateQuitsWithoutHiding()
    {
        ShellFixture f;
        // terminate also quits with 0 and leaves the window as it was.
        f.shell->terminate();
        QTRY_COMPARE(f.exits, QList<int>{0});
        QVERIFY(f.window.isVisible());
    }

    // The entries keep their objects when the language changes: the tray keeps one item. The menu
    // reads from the right in a right-to-left language, as the window does.
    void trayTextsFollowTheLanguage()
    {
        ShellFixture f;
        QMenu &menu = f.shell->tray()->menu();
        QCOMPARE(f.menuTexts(), (QStringList{u"open=Show Kestrine"_s, u"close=Quit"_s}));
        QCOMPARE(menu.layoutDirection(), Qt::LeftToRight);
        // The action pointers are kept to check that a language change keeps the same objects.
        const QList<QAction *> before = menu.actions();
        await(f.locale.setLocale(AppLocale::de));
        QCOMPARE(f.menuTexts(), (QStringList{u"open=Kestrine anzeigen"_s, u"close=Beenden"_s}));
        QCOMPARE(menu.actions(), before);
        // The tooltip is the application's name and is not translated.
        QCOMPARE(f.shell->tray()->systemTrayIcon().toolTip(), QStringLiteral("Kestrine"));
        await(f.locale.setLocale(AppLocale::ar));
        QCOMPARE(menu.layoutDirection(), Qt::RightToLeft);
        await(f.locale.setLocale(AppLocale::en));
        QCOMPARE(menu.layoutDirection(), Qt::LeftToRight);
    }

    void trayActions()
    {
        ShellFixture f;
        f.window.hide();
        // A context request and a middle click don't show the window; only Trigger, a plain
        // activation, does.
        emit f.shell->tray()->systemTrayIcon().activated(QSystemTrayIcon::Context);
        emit f.shell->tray()->systemTrayIcon().activated(QSystemTrayIcon::MiddleClick);
        QVERIFY(!f.window.isVisible());
        emit f.shell->tray()->systemTrayIcon().activated(QSystemTrayIcon::Trigger);
        QVERIFY(f.window.isVisible());

        f.window.hide();
        // Entry 0 is "open" and entry 1 is "close", in the order menuTexts checks.
        f.shell->tray()->menu().actions().at(0)->trigger();
        QVERIFY(f.window.isVisible());
        QVERIFY(f.exits.isEmpty());
        f.shell->tray()->menu().actions().at(1)->trigger();
        QTRY_COMPARE(f.exits, QList<int>{0});
    }

    void autostartAndFirewallThroughTheSeam()
    {
        ShellFixture f;
        DesktopIntegration &desktop = *f.shell;
        QVERIFY(await(desktop.applyAutostart(true)));
        const QString entry = QDir(f.config.path()).filePath(QStringLiteral("autostart/kestrine.desktop"));
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The Exec line quotes the configured executable path and passes /startup.
        QVERIFY(file.readAll().contains("\nExec=\"/opt/kestrine/bin/kestrine\" /startup\n"));
        QVERIFY(await(desktop.applyAutostart(false)));
        QVERIFY(!QFile::exists(entry));
        // With the empty FirewallTools of the fixture, the shell reports notAvailable instead of
        // running anything.
        QCOMPARE(await(desktop.addFirewallRules(QStringLiteral("49283"), QStringLiteral("224.0.0.192"))),
                 FirewallOutcome{FirewallOutcome::Kind::notAvailable});
    }
};

QTEST_MAIN(TestDesktopShell)
#include "tst_desktop_shell.moc"
