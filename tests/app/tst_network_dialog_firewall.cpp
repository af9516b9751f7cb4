/*
 * Drives NetworkSettingsModel::updateFirewallRules through a real DesktopShell whose commands go
 * to a scripted runner, with one data row per way the run can end. Each row scripts one exit code
 * and then checks how many commands ran, the snackbar text and its error flag, and the program and
 * arguments of the first run. It also checks that neither the preferences store nor the saved port
 * changed.
 */
#include "app/DesktopShell.h"

#include "ui/settings/NetworkSettingsDialog.h"

#include "support/ScriptedCommandRunner.h"
#include "support/UiFixture.h"

#include "i18n/LocaleSettings.h"

#include <QDBusConnection>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrine;
using namespace Qt::Literals::StringLiterals;
using End = CommandRunner::End;

namespace {
// Paths of an installed ufw and pkexec. firewallTools returns them only for rows whose
// toolsInstalled is true.
const FirewallTools installed{u"/usr/sbin/ufw"_s, u"/usr/bin/pkexec"_s};
} // namespace

// The network dialog's "Update Firewall Rules" through the desktop shell, with the shell's firewall
// tool run by a scripted runner: the ports as typed become the rules, nothing is saved, and each
// way the command can end reaches the user as a snackbar over the dialog (a dismissed password
// dialog, or a dialog closed meanwhile, as nothing).
class TestNetworkDialogFirewall : public QObject {
    Q_OBJECT
private slots:
    void outcomes_data()
    {
        QTest::addColumn<bool>("toolsInstalled");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("closedMeanwhile");
        QTest::addColumn<int>("runs");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("error");
        // Exit 0 lets the second rule's command run too, hence two runs, and the message is not an
        // error.
        QTest::newRow("both rules added") << true << 0 << false << 2
                                          << u"Firewall rules updated. Rules added earlier for another port stay in place."_s
                                          << false;
        // Exit 126 is the row of a dismissed password dialog: one run and no snackbar at all.
        QTest::newRow("password dialog dismissed") << true << 126 << false << 1 << QString() << false;
        QTest::newRow("not an administrator")
            << true << 127 << false << 1 << u"No administrator rights: the firewall rules were not changed."_s << true;
        QTest::newRow("ufw failed") << true << 3 << false << 1 << u"Updating the firewall rules failed (3)."_s << true;
        // Without tools nothing runs and an error is shown.
        QTest::newRow("no ufw") << false << 0 << false << 0 << u"No firewall tool (ufw) found, nothing changed."_s << true;
        // The same exit 3 as the failing row, but with the dialog destroyed before the result
        // arrives, nothing is shown.
        QTest::newRow("dialog closed meanwhile") << true << 3 << true << 1 << QString() << false;
    }
    void outcomes()
    {
        QFETCH(bool, toolsInstalled);
        QFETCH(int, exitCode);
        QFETCH(bool, closedMeanwhile);
        QFETCH(int, runs);
        QFETCH(QString, shown);
        QFETCH(bool, error);

        test::UiFixture f;
        auto runner = std::make_shared<test::ScriptedRunner>();
        runner->results.push_back({End::exited, exitCode});
        // With hold set, the run is let go only when the release timer is started below, after the
        // dialog is gone.
        runner->hold = closedMeanwhile;
        QTemporaryDir config;
        DesktopShell::Environment env;
        env.exit = [](int) {};
        env.trayAvailable = [] { return false; };
        env.systemBus = [] { return QDBusConnection(u"no bus"_s); };
        env.commandRunner = runner;
        env.firewallTools = [toolsInstalled] { return toolsInstalled ? installed : FirewallTools{}; };
        env.executablePath = u"/opt/kestrine/bin/kestrine"_s;
        env.autostartFolder = config.filePath(u"autostart"_s);
        LocaleSettings trayTexts;
        auto shell = std::make_shared<DesktopShell>(trayTexts, env);
        // The dialog reaches the shell through desktopIntegrationProvider, so it gets this shell
        // and its scripted runner.
        f.container.overrideWith<DesktopIntegration>(desktopIntegrationProvider, shell);
        const PreferencesStore &store = f.container.read(persistenceProvider).store();
        // The save count before the action; it must be the same afterwards, proving nothing was
        // saved.
        const std::uint64_t writes = store.saveCount();

        auto dialog = std::make_unique<NetworkSettingsModel>(f.ui);
        // The port is typed with spaces around it, and the checked arguments show the trimmed
        // 50001.
        dialog->updateFirewallRules(u" 50001 "_s, u"224.0.0.192:5000"_s);
        if (closedMeanwhile) {
            dialog.reset();
            runner->release.start(0);
        }
        QTRY_COMPARE(runner->runs.size(), static_cast<std::size_t>(runs));
        QTRY_COMPARE(f.snackbars.text(), shown);
        // A short wait catches a snackbar that would appear late, before the final shown and error
        // checks.
        QTest::qWait(50);
        QCOMPARE(f.snackbars.isShown(), !shown.isEmpty());
        QCOMPARE(f.snackbars.isError(), error);
        if (runs > 0) {
            QCOMPARE(runner->runs[0].program, u"/usr/bin/pkexec"_s);
            QCOMPARE(runner->runs[0].arguments, (QStringList{u"/usr/sbin/ufw"_s, u"allow"_s, u"proto"_s, u"tcp"_s,
                                                             u"to"_s, u"any"_s, u"port"_s, u"50001"_s, u"comment"_s,
                                                             u"Kestrine"_s}));
        }
        QCOMPARE(store.saveCount(), writes);
        // The configured port keeps its starting value: the ports typed for the rules are not
        // saved.
        QCOMPARE(f.container.read(settingsProvider).state().port, 49283);
    }
};

QTEST_MAIN(TestNetworkDialogFirewall)
#include "tst_network_dialog_firewall.moc"
