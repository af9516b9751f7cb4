/*
 * Tests the helpers that turn text into one of the app's 22 locales: their fixed list and codes,
 * parseTag for the strict tags a stored preference holds, and matchDeviceLocale for the looser
 * names a system reports. Each data-driven slot takes its rows from the matching _data slot
 * through QFETCH. In both, a row that names nothing supported gives en. For Chinese a region wins
 * over a script and gives zhHans, and a region is otherwise dropped. Only matchDeviceLocale takes
 * POSIX names with an encoding or modifier, and old language codes.
 */
#include "i18n/AppLocaleUtils.h"

#include <QTest>

using namespace kestrine;

// Lets AppLocale be the type of a QTest data column.
Q_DECLARE_METATYPE(kestrine::AppLocale)

class AppLocaleUtilsTest : public QObject {
    Q_OBJECT
private slots:
    void tagsAndNames();
    void parseTag_data();
    void parseTag();
    void matchDeviceLocale_data();
    void matchDeviceLocale();
};

void AppLocaleUtilsTest::tagsAndNames()
{
    // The list runs from en to zhHant, and its size is the count the shipped language files are
    // checked against elsewhere.
    QCOMPARE(allLocales().size(), 22u);
    QCOMPARE(allLocales().front(), AppLocale::en);
    QCOMPARE(allLocales().back(), AppLocale::zhHant);
    QCOMPARE(languageCode(AppLocale::zhHant), QStringLiteral("zh"));
    QCOMPARE(scriptCode(AppLocale::zhHant), std::optional<QString>(QStringLiteral("Hant")));
    QCOMPARE(scriptCode(AppLocale::de), std::nullopt);
    // enumText gives the qualified enum name, not the tag.
    QCOMPARE(enumText(AppLocale::zhHans), QStringLiteral("AppLocale.zhHans"));
}

void AppLocaleUtilsTest::parseTag_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<AppLocale>("expected");
    QTest::newRow("plain language") << "de" << AppLocale::de;
    QTest::newRow("traditional chinese") << "zh-Hant" << AppLocale::zhHant;
    QTest::newRow("underscore form") << "zh_Hant" << AppLocale::zhHant;
    QTest::newRow("simplified chinese") << "zh-Hans" << AppLocale::zhHans;
    QTest::newRow("chinese without script") << "zh" << AppLocale::zhHans;
    // A region rules out Traditional even with the script present, so "zh-Hant-TW" ends at zhHans
    // while "zh-Hant" alone gives zhHant.
    QTest::newRow("region picks no chinese") << "zh-TW" << AppLocale::zhHans;
    QTest::newRow("region beats script") << "zh-Hant-TW" << AppLocale::zhHans;
    QTest::newRow("region dropped") << "pt-BR" << AppLocale::pt;
    QTest::newRow("numeric region") << "es-419" << AppLocale::es;
    QTest::newRow("unsupported language") << "he" << AppLocale::en;
    QTest::newRow("well-formed but unknown") << "xx" << AppLocale::en;
    // parseTag is strict about case and form: "EN" and a POSIX name give en, while
    // matchDeviceLocale reads "de_DE.UTF-8" as de.
    QTest::newRow("upper case is not a tag") << "EN" << AppLocale::en;
    QTest::newRow("posix name is not a tag") << "de_DE.UTF-8" << AppLocale::en;
    QTest::newRow("empty") << "" << AppLocale::en;
    QTest::newRow("every locale's own tag") << "uk" << AppLocale::uk;
}

void AppLocaleUtilsTest::parseTag()
{
    QFETCH(QString, tag);
    QFETCH(AppLocale, expected);
    QCOMPARE(kestrine::parseTag(tag), expected);
}

void AppLocaleUtilsTest::matchDeviceLocale_data()
{
    QTest::addColumn<QString>("deviceLocale");
    QTest::addColumn<AppLocale>("expected");
    QTest::newRow("region form") << "de-DE" << AppLocale::de;
    QTest::newRow("posix with encoding") << "de_DE.UTF-8" << AppLocale::de;
    QTest::newRow("posix with modifier") << "fr_FR.UTF-8@euro" << AppLocale::fr;
    // A modifier is stripped like an encoding, but the language left must still be supported; sr
    // is not, so en.
    QTest::newRow("unsupported with modifier") << "sr_RS@latin" << AppLocale::en;
    // C and POSIX name no language, with or without an encoding, and fall to en.
    QTest::newRow("C") << "C" << AppLocale::en;
    QTest::newRow("POSIX") << "POSIX" << AppLocale::en;
    QTest::newRow("C with encoding") << "C.UTF-8" << AppLocale::en;
    QTest::newRow("script and region") << "zh-Hant-TW" << AppLocale::zhHans;
    QTest::newRow("script only") << "zh-Hant" << AppLocale::zhHant;
    QTest::newRow("posix chinese") << "zh_TW.UTF-8" << AppLocale::zhHans;
    QTest::newRow("old indonesian code") << "in-ID" << AppLocale::id;
    // Old codes map to their current language: in to id, mo to ro.
    QTest::newRow("old romanian code") << "mo" << AppLocale::ro;
    // iw, like he-IL, ends at en: an old code is only as good as the language it stands for.
    QTest::newRow("old hebrew code") << "iw" << AppLocale::en;
    QTest::newRow("hebrew") << "he-IL" << AppLocale::en;
    // Regions are not checked against a list, so a retired region still leaves de.
    QTest::newRow("old region code") << "de-DD" << AppLocale::de;
    QTest::newRow("empty") << "" << AppLocale::en;
}

void AppLocaleUtilsTest::matchDeviceLocale()
{
    QFETCH(QString, deviceLocale);
    QFETCH(AppLocale, expected);
    QCOMPARE(kestrine::matchDeviceLocale(deviceLocale), expected);
}

QTEST_GUILESS_MAIN(AppLocaleUtilsTest)
#include "tst_app_locale_utils.moc"
