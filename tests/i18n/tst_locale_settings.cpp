/*
 * Tests LocaleSettings, which keeps the current locale and one loaded text tree per locale,
 * together with the start-up hooks, the start-up plural rules, the provider that publishes texts
 * to QML and the container lookup. Most tests build a Fixture whose CountingLoader serves small
 * fixture files after a 1 ms sleep and counts parses, and whose FakeDeviceLocales stands in for
 * the system's language list. Async calls are run to their end with await, or watched with
 * QTRY_COMPARE where nothing awaits them. The tests show that only en is there at creation, that
 * concurrent waiters share one load, and that a failed load is not remembered. The shippedTexts
 * rows and everyShippedLanguageFileLoads use the bundled files instead.
 */
#include "TextFixtures.h"

#include "support/LogRecorder.h"

#include "i18n/AppLocaleUtils.h"
#include "i18n/I18nProviders.h"
#include "i18n/LanguageFiles.h"
#include "i18n/StartupLocale.h"
#include "i18n/TranslationProvider.h"

#include "core/startup/Logging.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrine;
using namespace kestrine::test;

// Lets AppLocale and a text reader be the types of QTest data columns for the data-driven slots.
Q_DECLARE_METATYPE(kestrine::AppLocale)
Q_DECLARE_METATYPE(std::function<QString(const kestrine::Translations &)>)

namespace {

using TextReader = std::function<QString(const Translations &)>;

// Member order matters: settings is built from files.loader() and device, so both must be
// constructed before it. The loader holds copies of the shared counters, so counts it makes stay
// readable through files.
struct Fixture {
    CountingLoader files;
    std::shared_ptr<FakeDeviceLocales> device = std::make_shared<FakeDeviceLocales>();
    LocaleSettings settings{files.loader(), device};
};

} // namespace

class LocaleSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void onlyEnglishAtCreation();
    void startupChoice_data();
    void startupChoice();
    void startupAppliesTheStoredPreference();
    void overlappingLoadsReadTheFileOnce();
    void failedLoadFailsEveryWaiterAndEnglishStays();
    void setLocaleSwitchesTheCurrentTree();
    void deviceChangesAreFollowedOnlyWhileListening();
    void startupRulesLoadAllButGerman();
    void startupSkipsALocaleThatFailsToLoad();
    void unawaitedLoadsLogTheirFailure();
    void newPluralRuleLeavesHandedOutTreesAlone();
    void preloadLoadsEveryLocaleInOrder();
    void everyShippedLanguageFileLoads();
    void shippedTexts_data();
    void shippedTexts();
    void providerRepublishesOnSwitch();
    void translationsOfNeedsAProvider();
    void containerReadsTheCurrentTree();
    void languageNamesAppearAfterPreload();

private:
    // Lives as long as the test object, so each row after the first reuses its loaded trees and
    // rules.
    std::unique_ptr<LocaleSettings> m_shipped; // shippedTexts' settings, made by its first row
};

// en is loaded though nothing was parsed, so English does not go through the loader; the device is
// not followed until asked.
void LocaleSettingsTest::onlyEnglishAtCreation()
{
    Fixture f;
    for (AppLocale locale : allLocales())
        QCOMPARE(f.settings.isLoaded(locale), locale == AppLocale::en);
    QCOMPARE(f.settings.currentLocale(), AppLocale::en);
    QCOMPARE(f.settings.listensToDeviceLocale(), false);
    QCOMPARE(f.settings.currentTranslations()->locale(), AppLocale::en);
    QCOMPARE(f.files.parses->size(), 0u);
}

void LocaleSettingsTest::startupChoice_data()
{
    // An empty tag sends the row through useDeviceLocale, any other through setLocaleRaw.
    QTest::addColumn<QString>("storedTag"); // empty: no preference stored
    QTest::addColumn<QStringList>("deviceLocales");
    QTest::addColumn<AppLocale>("expected");
    QTest::addColumn<bool>("followsDevice");

    const QStringList german{QStringLiteral("de-DE")};
    // With a tag stored, the German device list is ignored and listening stays off, even when the
    // tag names nothing and en results.
    QTest::newRow("stored tag") << "zh-Hant" << german << AppLocale::zhHant << false;
    QTest::newRow("stored underscore tag") << "zh_Hant" << german << AppLocale::zhHant << false;
    QTest::newRow("stored unknown language") << "xx" << german << AppLocale::en << false;
    QTest::newRow("stored upper case") << "EN" << german << AppLocale::en << false;
    QTest::newRow("device locale") << "" << german << AppLocale::de << true;
    QTest::newRow("device posix locale") << "" << QStringList{QStringLiteral("de_DE.UTF-8")} << AppLocale::de << true;
    QTest::newRow("device old code") << "" << QStringList{QStringLiteral("in-ID")} << AppLocale::id << true;
    QTest::newRow("device chinese with region")
        << "" << QStringList{QStringLiteral("zh-Hant-TW")} << AppLocale::zhHans << true;
    // The first device entry decides even when unsupported: he-IL gives en and the de after it is
    // not used.
    QTest::newRow("device hebrew") << "" << QStringList{QStringLiteral("he-IL"), QStringLiteral("de")} << AppLocale::en
                                   << true;
    // An empty device list gives en, yet the settings still listen, so a later change is followed.
    QTest::newRow("device without locales") << "" << QStringList{} << AppLocale::en << true;
}

void LocaleSettingsTest::startupChoice()
{
    QFETCH(QString, storedTag);
    QFETCH(QStringList, deviceLocales);
    QFETCH(AppLocale, expected);
    QFETCH(bool, followsDevice);
    Fixture f;
    f.device->locales = deviceLocales;
    // await drives each coroutine to its end; both return the locale they settled on.
    const AppLocale chosen = storedTag.isEmpty() ? await(f.settings.useDeviceLocale())
                                                 : await(f.settings.setLocaleRaw(storedTag));
    QCOMPARE(chosen, expected);
    QCOMPARE(f.settings.currentLocale(), expected);
    QCOMPARE(f.settings.currentTranslations()->locale(), expected);
    QCOMPARE(f.settings.listensToDeviceLocale(), followsDevice);
}

void LocaleSettingsTest::startupAppliesTheStoredPreference()
{
    QTemporaryDir appData;
    Fixture f;
    f.device->locales = {QStringLiteral("de_DE.UTF-8")};
    PersistenceHooks hooks;
    // The hooks run on each initPersistence and start the locale change without awaiting it, hence
    // QTRY_COMPARE below.
    installLocaleHooks(hooks, f.settings);

    // First run: nothing stored, the device decides and is followed.
    auto persistence = initPersistence(appData.path(), hooks);
    QTRY_COMPARE(f.settings.currentLocale(), AppLocale::de);
    QVERIFY(f.settings.listensToDeviceLocale());

    // The loose form of a stored tag still names its locale.
    persistence->store().setString(settings::locale.key, QStringLiteral("zh_Hant"));
    // A second initPersistence over the same directory reads the stored key back, so the stored
    // tag now wins over the device and listening stops.
    persistence = initPersistence(appData.path(), hooks);
    QTRY_COMPARE(f.settings.currentLocale(), AppLocale::zhHant);
    QVERIFY(!f.settings.listensToDeviceLocale());
}

void LocaleSettingsTest::overlappingLoadsReadTheFileOnce()
{
    Fixture f;
    // Both calls start before either is awaited, so the second finds de already loading and joins
    // that load.
    auto first = f.settings.loadLocaleTexts(AppLocale::de);
    auto second = f.settings.setLocale(AppLocale::de);
    // The loader's 1 ms sleep has not run yet: de is loading but not loaded.
    QVERIFY(f.settings.isLoading(AppLocale::de));
    QVERIFY(!f.settings.isLoaded(AppLocale::de));
    await(std::move(first));
    QCOMPARE(await(std::move(second)), AppLocale::de);
    QCOMPARE(f.files.parsesOf(AppLocale::de), 1);
    QCOMPARE(f.settings.currentTranslations()->gallery().trash(), QStringLiteral("Papierkorb"));
    // Loading a locale already loaded reads nothing: the count stays 1.
    await(f.settings.loadLocaleTexts(AppLocale::de));
    QCOMPARE(f.files.parsesOf(AppLocale::de), 1);
}

void LocaleSettingsTest::failedLoadFailsEveryWaiterAndEnglishStays()
{
    Fixture f;
    f.files.failing->insert(AppLocale::de);
    // Both waiters share the one failing load: one parse, both get TextLoadError, and nothing is
    // left marked as loading.
    auto first = f.settings.setLocale(AppLocale::de);
    auto second = f.settings.loadLocaleTexts(AppLocale::de);
    QVERIFY_THROWS_EXCEPTION(TextLoadError, await(std::move(first)));
    QVERIFY_THROWS_EXCEPTION(TextLoadError, await(std::move(second)));
    QCOMPARE(f.files.parsesOf(AppLocale::de), 1);
    QVERIFY(!f.settings.isLoading(AppLocale::de));
    QCOMPARE(f.settings.currentLocale(), AppLocale::en);
    QCOMPARE(f.settings.currentTranslations()->gallery().trash(), QStringLiteral("Trash"));

    // A later attempt reads the file again rather than remembering the failure.
    f.files.failing->clear();
    // With the failure cleared, this makes a second parse; a cached failure would throw again.
    await(f.settings.setLocale(AppLocale::de));
    QCOMPARE(f.settings.currentTranslations()->gallery().trash(), QStringLiteral("Papierkorb"));
}

void LocaleSettingsTest::setLocaleSwitchesTheCurrentTree()
{
    Fixture f;
    // currentLocaleChanged fires once per real change; switching to the locale already current
    // emits nothing.
    QSignalSpy changes(&f.settings, &LocaleSettings::currentLocaleChanged);
    await(f.settings.setLocale(AppLocale::de));
    QCOMPARE(changes.size(), 1);
    // {name} in the file's text is filled with the argument.
    QCOMPARE(f.settings.currentTranslations()->errors().offline(QStringLiteral("Büro")), QStringLiteral("Büro ist offline"));
    // Keys the file leaves out show in English.
    QCOMPARE(f.settings.currentTranslations()->gallery().all(), QStringLiteral("All"));
    await(f.settings.setLocale(AppLocale::de));
    QCOMPARE(changes.size(), 1);
}

void LocaleSettingsTest::deviceChangesAreFollowedOnlyWhileListening()
{
    Fixture f;
    f.device->locales = {QStringLiteral("fr-FR")};
    await(f.settings.useDeviceLocale());
    QCOMPARE(f.settings.currentLocale(), AppLocale::fr);

    // While listening, each device change is followed without being awaited; an empty list falls
    // back to en and keeps listening.
    f.device->change({QStringLiteral("de_DE.UTF-8")});
    QTRY_COMPARE(f.settings.currentLocale(), AppLocale::de);
    QVERIFY(f.settings.listensToDeviceLocale());

    f.device->change({});
    QTRY_COMPARE(f.settings.currentLocale(), AppLocale::en);
    QVERIFY(f.settings.listensToDeviceLocale());

    // An explicit choice stops listening.
    await(f.settings.setLocale(AppLocale::ja));
    QVERIFY(!f.settings.listensToDeviceLocale());
    f.device->change({QStringLiteral("fr-FR")});
    // 20 ms leaves room for the 1 ms loader sleep, so a switch or load started by the change would
    // show by now.
    QTest::qWait(20);
    QCOMPARE(f.settings.currentLocale(), AppLocale::ja);
    QVERIFY(!f.settings.isLoading(AppLocale::fr));

    // useDeviceLocale reads the list as it stands, fr-FR from the ignored change, and following
    // resumes.
    await(f.settings.useDeviceLocale());
    QCOMPARE(f.settings.currentLocale(), AppLocale::fr);
    f.device->change({QStringLiteral("in-ID")});
    QTRY_COMPARE(f.settings.currentLocale(), AppLocale::id);
}

void LocaleSettingsTest::startupRulesLoadAllButGerman()
{
    Fixture f;
    // Every locale but de is loaded and parsed once, en not at all. Each loaded one except en
    // carries a cardinal resolver.
    await(installStartupPluralRules(f.settings));
    for (AppLocale locale : allLocales()) {
        const bool expected = locale != AppLocale::de;
        QCOMPARE(f.settings.isLoaded(locale), expected);
        if (locale == AppLocale::en || locale == AppLocale::de)
            QCOMPARE(f.files.parsesOf(locale), 0);
        else
            QCOMPARE(f.files.parsesOf(locale), 1);
        if (locale != AppLocale::en && expected)
            QVERIFY(f.settings.loadedTranslations(locale)->metadata().cardinalResolver.has_value());
    }
    QVERIFY(!f.settings.loadedTranslations(AppLocale::en)->metadata().cardinalResolver);
}

void LocaleSettingsTest::startupSkipsALocaleThatFailsToLoad()
{
    Fixture f;
    // A locale that fails is logged by name and skipped; the others still load.
    f.files.failing->insert(AppLocale::fr);
    {
        // Scoped so the recorder holds only what installStartupPluralRules logs.
        test::LogRecorder log;
        await(installStartupPluralRules(f.settings));
        QCOMPARE(log.messages(), QStringList{QStringLiteral("Loading the fr texts failed")});
    }
    QVERIFY(!f.settings.isLoaded(AppLocale::fr));
    QVERIFY(f.settings.isLoaded(AppLocale::zhHant));
}

// The start-up hooks and a change of the device's languages start loads that no one awaits: a
// failed one is logged, and the language in use stays.
void LocaleSettingsTest::unawaitedLoadsLogTheirFailure()
{
    Fixture f;
    f.files.failing->insert(AppLocale::fr);
    test::LogRecorder log;
    PersistenceHooks hooks;
    installLocaleHooks(hooks, f.settings);
    // As a stored preference applied at start: the fr load fails, one warning is logged and en
    // stays.
    hooks.setLocaleRaw(QStringLiteral("fr"));
    QTRY_COMPARE(log.messages(LogLevel::Warning), QStringList{QStringLiteral("Applying the start-up language failed")});
    QCOMPARE(f.settings.currentLocale(), AppLocale::en);

    f.device->locales = {QStringLiteral("de_DE.UTF-8")};
    await(f.settings.useDeviceLocale());
    // While following de, a failed fr load adds a second warning; de stays current and listening
    // goes on.
    f.device->change({QStringLiteral("fr-FR")});
    QTRY_COMPARE(log.messages(LogLevel::Warning).size(), 2);
    QCOMPARE(log.messages(LogLevel::Warning).last(), QStringLiteral("Following the device language failed"));
    QCOMPARE(f.settings.currentLocale(), AppLocale::de);
    QVERIFY(f.settings.listensToDeviceLocale());
}

void LocaleSettingsTest::newPluralRuleLeavesHandedOutTreesAlone()
{
    Fixture f;
    await(f.settings.setLocale(AppLocale::ru));
    const auto before = f.settings.currentTranslations();
    // Returns one fixed text whatever the count, so a tree using it is easy to tell apart.
    const PluralResolver shout = [](int, const PluralForms &) { return QStringLiteral("rule"); };
    // The new rule goes into a new current tree without a new parse; the tree taken before keeps
    // the file's rule.
    await(f.settings.setPluralResolver(AppLocale::ru, shout));
    QCOMPARE(before->messages().movedToTrash(3), QStringLiteral("Перемещено в Корзину (3)"));
    QCOMPARE(f.settings.currentTranslations()->messages().movedToTrash(3), QStringLiteral("rule"));
    QCOMPARE(f.files.parsesOf(AppLocale::ru), 1);
}

void LocaleSettingsTest::preloadLoadsEveryLocaleInOrder()
{
    Fixture f;
    QList<AppLocale> order;
    // loadSettled fires once per finished load, so the list records the order of loads.
    connect(&f.settings, &LocaleSettings::loadSettled, this, [&](AppLocale locale) { order << locale; });
    // Loads every locale one after another in allLocales order, skipping en.
    await(f.settings.preloadTranslations());
    const auto locales = allLocales();
    const QList<AppLocale> expected(locales.begin() + 1, locales.end()); // en is there from the start
    QCOMPARE(order, expected);
    for (AppLocale locale : allLocales())
        QVERIFY(f.settings.isLoaded(locale));
}

void LocaleSettingsTest::everyShippedLanguageFileLoads()
{
    // Each bundled file must be named as a known tag plus ".json", load without a single log
    // record and have a language name.
    const QStringList files = QDir(QStringLiteral(":/assets/i18n")).entryList();
    QVERIFY(files.contains(QStringLiteral("en.json")));
    for (const QString &file : files) {
        // chopped(5) drops ".json"; a name without that ending fails the check below with the name
        // shown.
        const auto locale = appLocaleFromTag(file.chopped(5));
        QVERIFY2(file.endsWith(QLatin1String(".json")) && locale, qPrintable(file));
        test::LogRecorder log;
        const StopSource stop;
        const auto texts = await(loadBundledTexts(*locale, stop));
        QVERIFY2(log.records().isEmpty(), qPrintable(log.messages().join(QLatin1Char('\n'))));
        QVERIFY(texts->has(TextKey::languageName));
    }

    // 22 matches allLocales, so each locale has exactly one file.
    QCOMPARE(files.size(), 22);

    // The real settings read them through the same path, and with the start-up rule every locale
    // shows its singular wording for 1 only.
    LocaleSettings settings;
    await(installStartupPluralRules(settings));
    await(settings.preloadTranslations());
    for (AppLocale locale : allLocales()) {
        const auto tree = settings.loadedTranslations(locale);
        QVERIFY(tree);
        const QString one = tree->messages().movedToTrash(1);
        // 21 ends in 1 like the singular count, so a rule that looks only at the last digit would
        // give the singular and fail here.
        for (int count : {0, 2, 21}) {
            const QString other = tree->messages().movedToTrash(count);
            QVERIFY2(other.contains(QString::number(count)) && other != one, qPrintable(localeTag(locale)));
        }
    }
    // fi leaves four errors out, and they show in English with the name put in.
    QCOMPARE(settings.loadedTranslations(AppLocale::fi)->errors().offline(QStringLiteral("Office PC")),
             QStringLiteral("Office PC is offline"));
    // busy is not among the texts fi leaves out, so fi's own text shows rather than the English
    // one.
    QVERIFY(settings.loadedTranslations(AppLocale::fi)->errors().busy(QStringLiteral("X")) !=
            QStringLiteral("X: Busy with another request"));
}

void LocaleSettingsTest::shippedTexts_data()
{
    QTest::addColumn<AppLocale>("locale");
    QTest::addColumn<TextReader>("read");
    QTest::addColumn<QString>("expected");

    const QString pc = QStringLiteral("Office PC");
    // fi has no text of its own for these errors (errors.offline is checked above): English shows,
    // the name filled in.
    QTest::newRow("fi unpaired") << AppLocale::fi << TextReader([=](auto &t) { return t.errors().unpaired(pc); })
                                 << "Office PC: Unpaired devices";
    QTest::newRow("fi no capture permission")
        << AppLocale::fi << TextReader([=](auto &t) { return t.errors().noCapturePermission(pc); })
        << "Office PC: No screen capture permission";
    QTest::newRow("fi blocked by another session")
        << AppLocale::fi << TextReader([=](auto &t) { return t.errors().blockedByAnotherSession(pc); })
        << "Office PC: Blocked by another session";

    // The review marker: empty means "not reviewed", and an empty text must not read through to
    // English's "Yes".
    const TextReader reviewed = [](auto &t) { return t.translationNotice().reviewed(); };
    QTest::newRow("de not reviewed") << AppLocale::de << reviewed << "";
    QTest::newRow("ja not reviewed") << AppLocale::ja << reviewed << "";
    QTest::newRow("it reviewed") << AppLocale::it << reviewed << "Yes";
    QTest::newRow("fi reviewed") << AppLocale::fi << reviewed << "Yes";
    QTest::newRow("ru reviewed") << AppLocale::ru << reviewed << "Да";

    // deviceTypes is indexed by DeviceType's integer value; joining it with '|' compares the whole
    // list and its order in one row.
    const TextReader windows = [](auto &t) { return t.deviceTypes().at(int(DeviceType::windows)); };
    const TextReader allTypes = [](auto &t) { return t.deviceTypes().join(QLatin1Char('|')); };
    QTest::newRow("ja windows") << AppLocale::ja << windows << "ウィンドウズ";
    QTest::newRow("ko device types") << AppLocale::ko << allTypes << "안드로이드|iOS|맥|윈도우|리눅스|알 수 없음|이 디바이스";
    QTest::newRow("ar device types") << AppLocale::ar << allTypes
                                     << "أندرويد|iOS|ماك|ويندوز|لينكس|غير معروف|هذا الجهاز";
    QTest::newRow("de windows") << AppLocale::de << windows << "Windows";
    QTest::newRow("de device types") << AppLocale::de << allTypes
                                     << "Android|iOS|Mac|Windows|Linux|Unbekannt|Dieses Gerät";

    // Where the count goes: after the text in ru, bare in front in fi, in parentheses in front in de.
    const auto trash = [](int count) { return TextReader([=](auto &t) { return t.messages().movedToTrash(count); }); };
    QTest::newRow("ru 3 to the trash") << AppLocale::ru << trash(3) << "Перемещено в Корзину (3)";
    // With the start-up rules 1 takes the singular form, which in ru carries no count.
    QTest::newRow("ru 1 to the trash") << AppLocale::ru << trash(1) << "Перемещено в Корзину";
    QTest::newRow("ru 3 restored") << AppLocale::ru
                                   << TextReader([](auto &t) { return t.messages().restored(3); })
                                   << "Восстановлено (3)";
    QTest::newRow("fi 3 to the trash") << AppLocale::fi << trash(3) << "3 siirrettiin roskakoriin";
    QTest::newRow("fi 1 to the trash") << AppLocale::fi << trash(1) << "Siirrettiin roskakoriin";
    QTest::newRow("ko 3 to the trash") << AppLocale::ko << trash(3) << "휴지통 이동 (3)";
    QTest::newRow("de 3 to the trash") << AppLocale::de << trash(3) << "(3) In den Papierkorb verschoben";

    const TextReader noticeTitle = [](auto &t) { return t.translationNotice().noticeTitle(); };
    // The ar file has no notice title, so the English text shows.
    QTest::newRow("ar notice title in English") << AppLocale::ar << noticeTitle << "Translated by GPT-4!";
    QTest::newRow("de notice title") << AppLocale::de << noticeTitle << "Übersetzt von GPT-4!";
    QTest::newRow("app title") << AppLocale::zhHant << TextReader([](auto &t) { return t.appTitle(); }) << "Kestrine";
}

// The rows above through the program's own path: the real settings with the shipped files and the
// start-up plural rules, the locale made current, the text read from the current tree.
void LocaleSettingsTest::shippedTexts()
{
    QFETCH(AppLocale, locale);
    QFETCH(TextReader, read);
    QFETCH(QString, expected);
    // The first row makes settings over loadBundledTexts, with a fake device that reports no
    // locales, and installs the rules; later rows only switch.
    if (!m_shipped) {
        m_shipped = std::make_unique<LocaleSettings>(loadBundledTexts, std::make_shared<FakeDeviceLocales>());
        await(installStartupPluralRules(*m_shipped));
    }
    // setLocale returns the locale it switched to, and the current tree must be that locale's.
    QCOMPARE(await(m_shipped->setLocale(locale)), locale);
    QCOMPARE(m_shipped->currentTranslations()->locale(), locale);
    QCOMPARE(read(*m_shipped->currentTranslations()), expected);
}

void LocaleSettingsTest::providerRepublishesOnSwitch()
{
    Fixture f;
    TranslationProvider provider(f.settings);
    // translationsChanged is emitted once per switch, perhaps after the await returns, hence
    // QTRY_COMPARE.
    QSignalSpy published(&provider, &TranslationProvider::translationsChanged);
    // tr() gives the current tree as nested maps keyed as in the language files.
    QCOMPARE(provider.tr().value(QStringLiteral("gallery")).toMap().value(QStringLiteral("trash")).toString(),
             QStringLiteral("Trash"));
    await(f.settings.setLocale(AppLocale::de));
    QTRY_COMPARE(published.size(), 1);
    QCOMPARE(provider.tr().value(QStringLiteral("gallery")).toMap().value(QStringLiteral("trash")).toString(),
             QStringLiteral("Papierkorb"));
    QCOMPARE(provider.translations()->locale(), AppLocale::de);
    QCOMPARE(provider.currentLocaleTag(), QStringLiteral("de"));
    const QVariantMap forms =
        provider.tr().value(QStringLiteral("messages")).toMap().value(QStringLiteral("movedToTrash")).toMap();
    // plural picks the form from the map by count under the locale's rule: 1 the singular, 21 the
    // other form in de.
    QCOMPARE(provider.plural(forms, 1), QStringLiteral("In den Papierkorb verschoben"));
    QCOMPARE(provider.plural(forms, 21), QStringLiteral("(21) In den Papierkorb verschoben"));
    const QString offline =
        provider.tr().value(QStringLiteral("errors")).toMap().value(QStringLiteral("offline")).toString();
    // The value is put in as it is: "{code}" stays, not read as a placeholder in its turn.
    QCOMPARE(provider.format(offline, {{QStringLiteral("name"), QStringLiteral("{code}")}}),
             QStringLiteral("{code} ist offline"));
}

void LocaleSettingsTest::translationsOfNeedsAProvider()
{
    Fixture f;
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // A bare Item, so the only thing that differs between the two creations is the installed
    // provider.
    component.setData("import QtQuick\nItem {}", QUrl());
    std::unique_ptr<QObject> element(component.create());
    QVERIFY2(element, qPrintable(component.errorString()));
    try {
        // With no provider installed in the engine, translationsOf throws logic_error with the
        // message below.
        translationsOf(element.get());
        QFAIL("no provider, yet a tree");
    } catch (const std::logic_error &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Please wrap your app with \"TranslationProvider\"."));
    }

    TranslationProvider provider(f.settings);
    // Installing the provider on the engine gives the elements it then creates the provider's
    // tree.
    provider.install(engine);
    std::unique_ptr<QObject> wrapped(component.create());
    QCOMPARE(translationsOf(wrapped.get()), provider.translations());
}

void LocaleSettingsTest::containerReadsTheCurrentTree()
{
    Fixture f;
    Container container;
    // The no-op deleter keeps the container from deleting the fixture's settings, which the
    // Fixture owns.
    container.overrideWith(localeSettingsProvider, std::shared_ptr<LocaleSettings>(&f.settings, [](auto *) {}));
    QCOMPARE(currentTranslations(container)->locale(), AppLocale::en);
    await(f.settings.setLocale(AppLocale::de));
    // The container reads the tree current at each call, so the switch shows without a new lookup.
    QCOMPARE(currentTranslations(container)->gallery().trash(), QStringLiteral("Papierkorb"));
}

void LocaleSettingsTest::languageNamesAppearAfterPreload()
{
    Fixture f;
    // After the start-up rules every locale but de is loaded, so de is the one name still missing.
    await(installStartupPluralRules(f.settings));
    TranslationProvider provider(f.settings);
    const auto nameOf = [&](int index) {
        return provider.languages().at(index).toMap().value(QStringLiteral("name")).toString();
    };
    // One entry per locale, in AppLocale order: index 0 is en and 21 is zh-Hant, so
    // int(AppLocale::de) indexes de.
    QCOMPARE(provider.languages().size(), 22);
    QCOMPARE(provider.languages().at(21).toMap().value(QStringLiteral("tag")).toString(), QStringLiteral("zh-Hant"));
    QCOMPARE(nameOf(0), QStringLiteral("English"));
    // A name comes from the locale's loaded file, so an unloaded locale shows an empty one.
    QCOMPARE(nameOf(int(AppLocale::de)), QString()); // not loaded before the dialog preloads

    QSignalSpy announced(&provider, &TranslationProvider::languagesChanged);
    // Loads the rest without waiting; languagesChanged fires once when done, and de is parsed
    // once.
    provider.preloadLanguages();
    QVERIFY(announced.wait());
    QCOMPARE(announced.size(), 1);
    QCOMPARE(nameOf(int(AppLocale::de)), QStringLiteral("Deutsch"));
    QCOMPARE(f.files.parsesOf(AppLocale::de), 1);
}

QTEST_GUILESS_MAIN(LocaleSettingsTest)
#include "tst_locale_settings.moc"
