#include "ui/settings/FirewallOutcomeText.h"

#include "i18n/LocaleSettings.h"

#include "support/StoreTestSupport.h"

#include <QTest>

using namespace kestrine;
using kestrine::testing::await;
using Kind = FirewallOutcome::Kind;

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
                                 << M({"Firewall rules updated. Rules added earlier for another port stay in place.", false});
        QTest::newRow("no ufw") << FirewallOutcome{Kind::notAvailable}
                                << M({"No firewall tool (ufw) found, nothing changed.", true});
        QTest::newRow("no pkexec")
            << FirewallOutcome{Kind::noElevation}
            << M({"The firewall rules need administrator rights, but pkexec is not installed. Nothing changed.", true});
        QTest::newRow("not authorised") << FirewallOutcome{Kind::notAuthorized}
                                        << M({"No administrator rights: the firewall rules were not changed.", true});
        QTest::newRow("ufw failed") << FirewallOutcome{Kind::failed, 3}
                                    << M({"Updating the firewall rules failed (3).", true});
        QTest::newRow("port 0") << FirewallOutcome{Kind::invalidPort}
                                << M({"Port 0 cannot be opened in the firewall.", true});
        QTest::newRow("dialog dismissed: nothing to say") << FirewallOutcome{Kind::dismissed} << M();
        QTest::newRow("tap while running: nothing to say") << FirewallOutcome{Kind::busy} << M();
    }
    void english()
    {
        QFETCH(FirewallOutcome, outcome);
        QFETCH(std::optional<FirewallMessage>, message);
        LocaleSettings locale;
        QCOMPARE(firewallOutcomeMessage(*locale.currentTranslations(), outcome), message);
    }

    void followsTheLanguage()
    {
        LocaleSettings locale;
        await(locale.setLocale(AppLocale::de));
        QCOMPARE(firewallOutcomeMessage(*locale.currentTranslations(), FirewallOutcome{Kind::failed, 1})->text,
                 QStringLiteral("Aktualisieren der Firewall-Regeln fehlgeschlagen (1)."));
    }
};

QTEST_GUILESS_MAIN(TestFirewallOutcomeText)
#include "tst_firewall_outcome_text.moc"
