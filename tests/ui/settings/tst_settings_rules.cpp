/*
 * Tests two pure rules of the settings page, calling each rule directly from a data table with no
 * UI. deviceNameToApply decides, from the dialog answer, the current name and the server state,
 * which name to apply, if any. showsTranslationNotice decides whether the translation notice
 * appears, from the first-run flag, the desktop flag and the reviewed text.
 */
#include "ui/settings/SettingsRules.h"

#include <QTest>

using namespace kestrine;

class SettingsRulesTest : public QObject {
    Q_OBJECT
private slots:
    void deviceName_data();
    void deviceName();
    void translationNotice_data();
    void translationNotice();
};

void SettingsRulesTest::deviceName_data()
{
    QTest::addColumn<bool>("dismissed");
    QTest::addColumn<QString>("entered");
    QTest::addColumn<bool>("serverRunning");
    QTest::addColumn<QString>("applied"); // "<nothing>" when nothing is to happen

    // Nothing is applied for a dismissed dialog or a name that trims to empty; when a name is
    // applied, it is the trimmed text.
    QTest::newRow("dismissed") << true << "" << true << "<nothing>";
    QTest::newRow("empty") << false << "" << true << "<nothing>";
    QTest::newRow("blanks only") << false << "   " << false << "<nothing>";
    QTest::newRow("new name") << false << "Office PC" << true << "Office PC";
    QTest::newRow("new name, blanks trimmed") << false << " Office PC " << true << "Office PC";
    // An unchanged name is still returned when the server is stopped, but not while it runs.
    QTest::newRow("same name, server running") << false << "Desk" << true << "<nothing>";
    QTest::newRow("same name, server stopped") << false << "Desk" << false << "Desk";
}

void SettingsRulesTest::deviceName()
{
    QFETCH(bool, dismissed);
    QFETCH(QString, entered);
    QFETCH(bool, serverRunning);
    QFETCH(QString, applied);
    const std::optional<QString> answer = dismissed ? std::nullopt : std::optional<QString>(entered);
    // value_or turns nullopt into <nothing>, so both outcomes compare as strings.
    QCOMPARE(deviceNameToApply(answer, QStringLiteral("Desk"), serverRunning).value_or(QStringLiteral("<nothing>")),
             applied);
}

void SettingsRulesTest::translationNotice_data()
{
    QTest::addColumn<bool>("firstRun");
    QTest::addColumn<bool>("desktop");
    QTest::addColumn<QString>("reviewed");
    QTest::addColumn<bool>("shown");

    // The notice shows only on a first run on desktop with an empty reviewed text; any non-empty
    // reviewed text in these rows hides it.
    QTest::newRow("first run, unreviewed language") << true << true << "" << true;
    QTest::newRow("first run, English") << true << true << "Yes" << false;
    QTest::newRow("first run, reviewed Russian") << true << true << "Да" << false;
    QTest::newRow("later run, unreviewed language") << false << true << "" << false;
    QTest::newRow("first run on a phone") << true << false << "" << false;
}

void SettingsRulesTest::translationNotice()
{
    QFETCH(bool, firstRun);
    QFETCH(bool, desktop);
    QFETCH(QString, reviewed);
    QFETCH(bool, shown);
    QCOMPARE(showsTranslationNotice(firstRun, desktop, reviewed), shown);
}

QTEST_GUILESS_MAIN(SettingsRulesTest)
#include "tst_settings_rules.moc"
