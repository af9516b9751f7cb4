/*
 * Tests how Theme turns ThemeInputs (mode, desktop darkness, seed colour, platform colours,
 * locale) into a target scheme. shown() moves toward that target over time rather than jumping.
 * Expected values come from the free functions the tests call, such as isDarkTheme, chooseScheme
 * and schemeFromSeed, so each test compares Theme against them. follow connects a Theme to the
 * settings notifier and the locale settings, so later changes reach it without setInputs.
 */
#include "ui/common/Theme.h"

#include "support/AwaitTask.h"
#include "support/StoreTestSupport.h"

#include "i18n/LocaleSettings.h"

#include <QSignalSpy>
#include <QTest>

using namespace kestrine;

class ThemeTest : public QObject {
    Q_OBJECT
private slots:
    void brightness_data()
    {
        QTest::addColumn<ThemeMode>("mode");
        QTest::addColumn<bool>("systemDark");
        QTest::addColumn<bool>("dark");
        // Only ThemeMode::system consults the desktop; light and dark override it either way.
        QTest::newRow("light on a dark desktop") << ThemeMode::light << true << false;
        QTest::newRow("dark on a light desktop") << ThemeMode::dark << false << true;
        QTest::newRow("system, light desktop") << ThemeMode::system << false << false;
        QTest::newRow("system, dark desktop") << ThemeMode::system << true << true;
    }

    void brightness()
    {
        QFETCH(ThemeMode, mode);
        QFETCH(bool, systemDark);
        QFETCH(bool, dark);
        ThemeInputs inputs;
        inputs.mode = mode;
        inputs.systemDark = systemDark;
        QCOMPARE(isDarkTheme(inputs), dark);
        Theme theme(inputs);
        QCOMPARE(theme.dark(), dark);
        // A newly built Theme shows its target at once, with no transition at construction.
        QCOMPARE(theme.shown(), chooseScheme(std::nullopt, std::nullopt, dark));
    }

    void fontFamilyByLocaleOnWindowsOnly_data()
    {
        QTest::addColumn<AppLocale>("locale");
        QTest::addColumn<Platform>("platform");
        QTest::addColumn<QString>("family");
        QTest::newRow("ja, Windows") << AppLocale::ja << Platform::windows << QStringLiteral("Yu Gothic UI");
        QTest::newRow("ko, Windows") << AppLocale::ko << Platform::windows << QStringLiteral("Malgun Gothic");
        QTest::newRow("zhHans, Windows") << AppLocale::zhHans << Platform::windows << QStringLiteral("Microsoft YaHei UI");
        QTest::newRow("zhHant, Windows") << AppLocale::zhHant << Platform::windows
                                         << QStringLiteral("Microsoft JhengHei UI");
        QTest::newRow("de, Windows") << AppLocale::de << Platform::windows << QStringLiteral("Segoe UI Variable Display");
        // Platforms other than Windows get an empty string whatever the locale.
        QTest::newRow("ja, Linux") << AppLocale::ja << Platform::linux << QString();
        QTest::newRow("en, macOS") << AppLocale::en << Platform::macos << QString();
    }

    void fontFamilyByLocaleOnWindowsOnly()
    {
        QFETCH(AppLocale, locale);
        QFETCH(Platform, platform);
        QFETCH(QString, family);
        QCOMPARE(themeFontFamily(locale, platform), family);
    }

    void aPrimaryColourSeedsTheSchemeAndWinsOverPlatformColours()
    {
        ThemeInputs inputs;
        inputs.mode = ThemeMode::light;
        inputs.primaryColor = 0xFFF44336;
        inputs.dynamicColors = DynamicColors{QColor(0xFF00FF00), QColor(0xFF0000FF)};
        Theme theme(inputs);
        // Platform colours are set too, yet the scheme must equal the one built from the seed
        // alone in light mode.
        QCOMPARE(theme.scheme(), schemeFromSeed(0xFFF44336, false));
        QCOMPARE(theme.primary(), schemeFromSeed(0xFFF44336, false).primary);
    }

    void aChangeMovesTheColoursToTheNewScheme()
    {
        ThemeInputs inputs;
        inputs.mode = ThemeMode::light;
        Theme theme(inputs);
        // Captures the light colours, to check that the transition starts from them.
        const ColorScheme light = theme.shown();
        QSignalSpy changes(&theme, &Theme::changed);

        inputs.mode = ThemeMode::dark;
        theme.setInputs(inputs);
        // The brightness flips at once; the colours start from where they were.
        QVERIFY(theme.dark());
        QCOMPARE(theme.shown(), light);
        QCOMPARE(theme.scheme(), chooseScheme(std::nullopt, std::nullopt, true));
        // shown() reaches the target only over time, so it is polled for up to 5 s.
        QTRY_COMPARE_WITH_TIMEOUT(theme.shown(), theme.scheme(), 5000);
        // At least two emissions: one when the inputs switch and at least one more as the colours
        // move.
        QVERIFY(changes.count() >= 2);

        // The same inputs again change nothing.
        const qsizetype before = changes.count();
        theme.setInputs(inputs);
        // The 50 ms wait gives any transition time to emit.
        QTest::qWait(50);
        QCOMPARE(changes.count(), before);
    }

    void followsTheSettingsAndTheLocale()
    {
        // The store fixture supplies the container from which the settings notifier is read.
        test::StoreFixture store;
        SettingsNotifier &settings = store.container->read(settingsProvider);
        LocaleSettings locales;
        Theme theme(ThemeInputs{});
        // After follow, each setter below reaches the theme without a call to setInputs.
        theme.follow(settings, locales);

        settings.setThemeMode(ThemeMode::dark);
        // The mode change is checked with no wait, so it must arrive synchronously.
        QVERIFY(theme.dark());
        settings.setPrimaryColor(0xFF4CAF50);
        // In dark mode the seed scheme is built dark.
        QCOMPARE(theme.scheme(), schemeFromSeed(0xFF4CAF50, true));
        QTRY_COMPARE_WITH_TIMEOUT(theme.shown(), schemeFromSeed(0xFF4CAF50, true), 5000);

        settings.setPrimaryColor(std::nullopt);
        settings.setThemeMode(ThemeMode::light);
        // Clearing the primary colour falls back to kDefaultSeedColor as the seed.
        QCOMPARE(theme.scheme(), schemeFromSeed(kDefaultSeedColor, false));

        // setLocale returns a task that is awaited before the theme's locale is read.
        test::await(locales.setLocale(AppLocale::de));
        QCOMPARE(theme.inputs().locale, AppLocale::de);
    }
};

QTEST_MAIN(ThemeTest)
#include "tst_theme.moc"
