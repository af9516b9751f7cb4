// The tray icon as a StatusNotifier host sees it (the tray is not in the accessibility tree): on a
// private session bus with a fake watcher, under Xvfb.
#include "app/DesktopShell.h"

#include "i18n/LocaleSettings.h"
#include "platform/tray/TrayIcon.h"

#include "support/AwaitTask.h"
#include "support/DBusMenuProbe.h"
#include "support/FakeStatusNotifierWatcher.h"
#include "support/StoreTestSupport.h"

#include <QTest>
#include <QWindow>

using namespace kestrine;
using namespace Qt::Literals::StringLiterals;
using kestrine::test::DBusMenuProbe;
using kestrine::test::FakeStatusNotifierWatcher;
using kestrine::test::await;
using kestrine::test::StoreFixture;

class TestTrayDBus : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "needs a private session bus");
        // Qt decides between a StatusNotifier item and an XEmbed icon when it makes the first icon.
        m_watcher = std::make_unique<FakeStatusNotifierWatcher>();
        QVERIFY(m_watcher->isRegistered());
    }

    void menuOverDBus()
    {
        StoreFixture store;
        QTemporaryDir config;
        LocaleSettings locale;
        QList<int> exits;
        DesktopShell::Environment env;
        env.exit = [&exits](int code) { exits << code; };
        env.trayAvailable = &TrayIcon::isAvailable;
        env.systemBus = [] { return QDBusConnection(QStringLiteral("no bus")); };
        env.autostartFolder = config.path();
        DesktopShell shell(locale, env);
        QWindow window;
        shell.initTray();
        shell.initWindow(&window, *store.persistence);

        QTRY_COMPARE_WITH_TIMEOUT(m_watcher->items().size(), 1, 30000);
        QVERIFY(shell.trayAvailable());
        DBusMenuProbe probe(m_watcher->items().constFirst());
        QCOMPARE(probe.labels(), std::optional<QStringList>({u"Show Kestrine"_s, u"Quit"_s}));

        // In place: the same item, new labels.
        await(locale.setLocale(AppLocale::de));
        QTRY_COMPARE_WITH_TIMEOUT(probe.labels(), std::optional<QStringList>({u"Kestrine anzeigen"_s, u"Beenden"_s}), 30000);
        QCOMPARE(m_watcher->items().size(), 1);

        // "Show" and a left click bring the hidden window back; "Quit" ends with 0.
        QVERIFY(probe.click(QStringLiteral("Kestrine anzeigen")));
        QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), 30000);
        window.hide();
        QVERIFY(probe.activate());
        QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), 30000);
        QVERIFY(exits.isEmpty());
        QVERIFY(probe.click(QStringLiteral("Beenden")));
        QTRY_COMPARE_WITH_TIMEOUT(exits, QList<int>{0}, 30000);
    }

    void cleanupTestCase() { m_watcher.reset(); }

private:
    std::unique_ptr<FakeStatusNotifierWatcher> m_watcher;
};

QTEST_MAIN(TestTrayDBus)
#include "tst_tray_dbus.moc"
