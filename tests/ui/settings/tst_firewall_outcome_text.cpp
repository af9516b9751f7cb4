/*
 * Tests firewallOutcomeMessage, which maps a FirewallOutcome to a text and an error flag using a
 * set of translations, and updateFirewallRules, which passes the typed texts to the desktop
 * integration and shows the resulting message as a snackbar. The data rows give the expected
 * English text for each kind; dismissed and busy outcomes have no message. The link test builds a
 * UiContext by hand, with the German locale and a fake desktop whose answer is scripted.
 */
#include "ui/settings/FirewallOutcomeText.h"

#include "ui/common/Navigator.h"
#include "ui/common/PopupRegistry.h"
#include "ui/common/SnackbarHost.h"
#include "ui/common/UiContext.h"

#include "i18n/I18nProviders.h"
#include "i18n/LocaleSettings.h"

#include "support/AwaitTask.h"
#include "support/FakeDesktopIntegration.h"
#include "support/FakeDialogHost.h"
#include "support/StoreTestSupport.h"

#include <QTest>

using namespace kestrine;
using namespace Qt::Literals::StringLiterals;
using kestrine::test::await;
using Kind = FirewallOutcome::Kind;

// Both types are registered with Qt's meta-type system so that they can be used as QTest data
// columns.
Q_DECLARE_METATYPE(FirewallOutcome)
Q_DECLARE_METATYPE(std::optional<FirewallMessage>)

class TestFirewallOutcomeText : public QObject {
    Q_OBJECT
private slots:
    void english_data()
    {
        QTest::addColumn<FirewallOutcome>("outcome");
        QTest::addColumn<std::optional<FirewallMessage>>("message");
        using M = std::optional<FirewallMessage>;
        QTest::newRow("updated") << FirewallOutcome{Kind::updated}
                                 << M({u"Firewall rules updated. Rules added earlier for another port stay in place."_s, false});
        QTest::newRow("no ufw") << FirewallOutcome{Kind::notAvailable}
                                << M({u"No firewall tool (ufw) found, nothing changed."_s, true});
        QTest::newRow("no pkexec")
            << FirewallOutcome{Kind::noElevation}
            << M({u"The firewall rules need administrator rights, but pkexec is not installed. Nothing changed."_s, true});
        QTest::newRow("not authorised") << FirewallOutcome{Kind::notAuthorized}
                                        << M({u"No administrator rights: the firewall rules were not changed."_s, true});
        // The failed kind carries a code that appears in parentheses: {failed, 3} gives "(3)".
        // Every other kind with a message is an error except updated.
        QTest::newRow("ufw failed") << FirewallOutcome{Kind::failed, 3}
                                    << M({u"Updating the firewall rules failed (3)."_s, true});
        QTest::newRow("port 0") << FirewallOutcome{Kind::invalidPort}
                                << M({u"Port 0 cannot be opened in the firewall."_s, true});
        QTest::newRow("dialog dismissed: nothing to say") << FirewallOutcome{Kind::dismissed} << M();
        QTest::newRow("tap while running: nothing to say") << FirewallOutcome{Kind::busy} << M();
    }
    void english()
    {
        QFETCH(FirewallOutcome, outcome);
        QFETCH(std::optional<FirewallMessage>, message);
        // A LocaleSettings that was never set supplies the English translations.
        LocaleSettings locale;
        QCOMPARE(firewallOutcomeMessage(*locale.currentTranslations(), outcome), message);
    }

    void followsTheLanguage()
    {
        LocaleSettings locale;
        // setLocale is awaited so that the German translations are loaded before they are read.
        await(locale.setLocale(AppLocale::de));
        QCOMPARE(firewallOutcomeMessage(*locale.currentTranslations(), FirewallOutcome{Kind::failed, 1})->text,
                 QStringLiteral("Aktualisieren der Firewall-Regeln fehlgeschlagen (1)."));
    }

    // The dialog's link: the typed texts go to the desktop as they stand, and the outcome reaches
    // the user as a snackbar, in the current language, only while the dialog is open.
    void theLinkShowsTheOutcome_data()
    {
        QTest::addColumn<FirewallOutcome>("outcome");
        QTest::addColumn<bool>("mounted");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("error");
        QTest::newRow("no ufw") << FirewallOutcome{Kind::notAvailable} << true
                                << "Kein Firewall-Werkzeug (ufw) gefunden, nichts wurde geändert." << true;
        QTest::newRow("updated") << FirewallOutcome{Kind::updated} << true
                                 << "Firewall-Regeln aktualisiert. Früher hinzugefügte Regeln für einen anderen Port "
                                    "bleiben bestehen."
                                 << false;
        // A dismissed outcome has no message, so nothing is shown even while the dialog is open.
        QTest::newRow("dialog dismissed") << FirewallOutcome{Kind::dismissed} << true << QString() << false;
        // notAvailable has a message, but the dialog is no longer mounted, so the snackbar stays
        // empty.
        QTest::newRow("dialog closed meanwhile") << FirewallOutcome{Kind::notAvailable} << false << QString() << false;
    }
    void theLinkShowsTheOutcome()
    {
        QFETCH(FirewallOutcome, outcome);
        QFETCH(bool, mounted);
        QFETCH(QString, shown);
        QFETCH(bool, error);
        test::StoreFixture store;
        auto locales = std::make_shared<LocaleSettings>();
        await(locales->setLocale(AppLocale::de));
        auto desktop = std::make_shared<test::FakeDesktopIntegration>();
        desktop->firewallAnswer = outcome;
        store.container->overrideWith(localeSettingsProvider, locales);
        store.container->overrideWith<DesktopIntegration>(desktopIntegrationProvider, desktop);
        test::FakeDialogHost dialogs;
        SnackbarHost snackbars;
        Navigator navigator;
        PopupRegistry popups;
        UiContext ui{*store.container, dialogs, snackbars, navigator, popups, [] { return true; }};

        // The mounted lambda is what updateFirewallRules checks before it shows anything. The port
        // text keeps its spaces to show that it reaches the desktop untrimmed.
        await(updateFirewallRules(ui, [mounted] { return mounted; }, QStringLiteral(" 50001 "),
                                  QStringLiteral("224.0.0.192:5000")));

        // Exactly one request is sent in every row, including the dismissed and unmounted ones.
        QCOMPARE(desktop->firewallRequests.size(), std::size_t{1});
        QCOMPARE(desktop->firewallRequests[0].portText, QStringLiteral(" 50001 "));
        QCOMPARE(desktop->firewallRequests[0].multicastText, QStringLiteral("224.0.0.192:5000"));
        QCOMPARE(snackbars.isShown(), !shown.isEmpty());
        QCOMPARE(snackbars.text(), shown);
        QCOMPARE(snackbars.isError(), error);
    }
};

QTEST_GUILESS_MAIN(TestFirewallOutcomeText)
#include "tst_firewall_outcome_text.moc"
