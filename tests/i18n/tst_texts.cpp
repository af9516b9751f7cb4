/*
 * Checks the text tree built from bundled English and from per-locale fixture files. Each tree
 * joins metadata (locale, path overrides, optional plural rule), the locale's own texts and the
 * English texts, and the tests read it through grouped accessors. They cover key counts per kind,
 * placeholder filling, plural choice with and without the start-up rule, digits under an Arabic
 * default locale, English shown for left-out keys, groups that are kept, and overrides.
 */
#include "TextFixtures.h"

#include "i18n/LanguageFiles.h"
#include "i18n/Translations.h"

#include <QLocale>
#include <QTest>

using namespace kestrine;

namespace {

std::shared_ptr<const LocaleTexts> english() { return bundledEnglishTexts(); }

// English serves as both the own and the fallback texts, with default metadata, so every key
// resolves to its English text.
Translations englishTree() { return Translations(TranslationMetadata{}, english(), english()); }

// The fixture for the locale is parsed under its locale tag and English is the fallback; an empty
// rule leaves plural choice to the tree's runtime path, as the test rows name it.
std::shared_ptr<const Translations> fixtureTree(AppLocale locale, std::optional<PluralResolver> rule = std::nullopt)
{
    auto own = std::make_shared<const LocaleTexts>(LocaleTexts::parse(test::fixtureFile(locale), localeTag(locale)));
    return std::make_shared<const Translations>(TranslationMetadata{locale, {}, std::move(rule)}, own, english());
}

} // namespace

class TextsTest : public QObject {
    Q_OBJECT
private slots:
    void treeHoldsEveryKeyOnce();
    void englishTexts_data();
    void englishTexts();
    void deviceTypesAreANewListOfSeven();
    void helpIsFourNumberedSections();
    void pluralChoosesOneOnlyForOne_data();
    void pluralChoosesOneOnlyForOne();
    void numbersAreDecimalDigitsInEveryLocale();
    void leftOutKeyShowsEnglishButEmptyTextStaysEmpty();
    void groupsAreMadeOnceAndKept();
    void overridesReplacePlainTexts();
};

void TextsTest::treeHoldsEveryKeyOnce()
{
    // The path set must reach 195 too, so no two keys share a path; the four kind counts add up to
    // 195 (169+20+5+1), so every key has one of these kinds.
    QCOMPARE(kTextKeyCount, 195);
    std::map<TextKind, int> kinds;
    QSet<QString> paths;
    for (const auto &info : kTextKeys) {
        ++kinds[info.kind];
        paths.insert(QString::fromLatin1(info.path));
    }
    QCOMPARE(paths.size(), 195);
    QCOMPARE(kinds[TextKind::plain], 169); // help.content, the one markdown text, is plain
    QCOMPARE(kinds[TextKind::parameter], 20);
    QCOMPARE(kinds[TextKind::plural], 5);
    QCOMPARE(kinds[TextKind::list], 1);
}

void TextsTest::englishTexts_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    // Rows store the finished strings, so the tree only needs to live while the rows are built.
    const Translations en = englishTree();

    QTest::newRow("appTitle") << en.appTitle() << "Kestrine";
    QTest::newRow("languageName") << en.languageName() << "English";
    QTest::newRow("selected before total") << en.gallery().selectedOf(3, 10) << "3 of 10 selected";
    QTest::newRow("no blank before the code") << en.errors().pairingFailedWithError(QStringLiteral("Office PC"), 500)
                                              << "Office PC: Pairing failed with error #500";
    QTest::newRow("port of the settings") << en.addDevice().portOptional(50000) << "Port is optional, default is 50000.";
    QTest::newRow("one file by name") << en.gallery().filesSelected(1, QStringLiteral("a.png")) << "File: a.png";
    QTest::newRow("no files") << en.gallery().filesSelected(0, QStringLiteral("a.png")) << "0 files selected";
    QTest::newRow("two files") << en.gallery().filesSelected(2, QStringLiteral("a.png")) << "2 files selected";
    // English plurals: only 1 takes the bare form, and 0, 2 and 21 take the counted form, so
    // movedToTrash(21) gives "(21) Moved to Trash".
    QTest::newRow("moved, 0") << en.messages().movedToTrash(0) << "(0) Moved to Trash";
    QTest::newRow("moved, 1") << en.messages().movedToTrash(1) << "Moved to Trash";
    QTest::newRow("moved, 2") << en.messages().movedToTrash(2) << "(2) Moved to Trash";
    QTest::newRow("moved, 21") << en.messages().movedToTrash(21) << "(21) Moved to Trash";
    QTest::newRow("deleted, 21") << en.messages().deletedPermanently(21) << "(21) Deleted permanently";
    QTest::newRow("restored, 1") << en.messages().restored(1) << "Restored";
    QTest::newRow("images, 1") << en.messages().imagesAdded(1) << "Image added to Gallery";
    QTest::newRow("images, 21") << en.messages().imagesAdded(21) << "21 images added to Gallery";
    QTest::newRow("images, 0") << en.messages().imagesAdded(0) << "0 images added to Gallery";
    QTest::newRow("offline") << en.errors().offline(QStringLiteral("Office PC")) << "Office PC is offline";
    // A substituted argument is not scanned again: "{code}" given as the device name is not filled
    // with 500, and markup in a name passes through as given.
    QTest::newRow("alias holding a placeholder stays literal")
        << en.errors().pairingFailedWithError(QStringLiteral("{code}"), 500) << "{code}: Pairing failed with error #500";
    QTest::newRow("alias holding markup stays as given")
        << en.messages().pairedWith(QStringLiteral("<b>Bob</b>")) << "Paired with <b>Bob</b>";
    QTest::newRow("days left") << en.gallery().daysLeft(30) << "30 days left until permanently deleted";
    QTest::newRow("version") << en.about().version(QStringLiteral("1.0.0")) << "Version: 1.0.0";
    QTest::newRow("platform") << en.editDevice().unavailableOn(QStringLiteral("Android")) << "* unavailable on Android";
    QTest::newRow("delete device") << en.confirm().deleteDevice(QStringLiteral("Office PC")) << "Delete Office PC?";
    QTest::newRow("pair with") << en.pairWithDevice().title(QStringLiteral("Office PC")) << "Pair with Office PC?";
    QTest::newRow("sub-group") << en.settings().themeModeLabels().dark() << "Dark";
    QTest::newRow("zoom") << en.gallery().zoom().zoomOut() << "Zoom Out";
    QTest::newRow("keyword key") << en.common().deleteText() << "Delete";
    QTest::newRow("reset warning keeps its lines") << en.confirm().resetWarning()
        << "WARNING:\n- all images will be wiped out from disk\n- all paired devices will be removed\n"
           "- settings will be reset to defaults\n\nRESTART APP TO TAKE EFFECT!";
    QTest::newRow("quote inside") << en.server().failureMessage()
                                  << "Other devices will not be able to connect. Click \"Restart Server\" to fix it.";
    // These rows compare two keys with each other rather than with a literal, so they hold only
    // while both texts stay equal.
    QTest::newRow("edit button names the edit dialog") << en.pairingRequest().editName() << en.editDevice().title();
    QTest::newRow("English is reviewed") << en.translationNotice().reviewed() << "Yes";
    QTest::newRow("same text, own key") << en.networkLog().empty() << en.gallery().empty();
}

void TextsTest::englishTexts()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

void TextsTest::deviceTypesAreANewListOfSeven()
{
    const Translations en = englishTree();
    QStringList types = en.deviceTypes();
    QCOMPARE(types, QStringList({QStringLiteral("Android"), QStringLiteral("iOS"), QStringLiteral("Mac"),
                                 QStringLiteral("Windows"), QStringLiteral("Linux"), QStringLiteral("Unknown"),
                                 QStringLiteral("This Device")}));
    // DeviceType::thisDevice indexes the last of the seven entries, position 6.
    QCOMPARE(types.at(static_cast<int>(DeviceType::thisDevice)), QStringLiteral("This Device"));
    // Changing the returned list must leave the tree alone: the next call still starts with
    // "Android".
    types[0] = QStringLiteral("changed");
    QCOMPARE(en.deviceTypes().first(), QStringLiteral("Android"));

    // A translated list of the wrong length would be indexed out of range: English shows instead.
    const auto shortList = std::make_shared<const LocaleTexts>(
        LocaleTexts::parse(R"({"deviceTypes": ["Android", "iOS"]})", QStringLiteral("short")));
    // The German tree's own list has two entries, so indexing by DeviceType could run past its
    // end; the tree must give all seven English entries instead.
    const Translations broken(TranslationMetadata{AppLocale::de, {}, std::nullopt}, shortList, english());
    QCOMPARE(broken.deviceTypes().size(), 7);
    QCOMPARE(broken.deviceTypes().at(6), QStringLiteral("This Device"));
}

void TextsTest::helpIsFourNumberedSections()
{
    const QString help = englishTree().help().content();
    QVERIFY(help.startsWith(QStringLiteral("1. **Installation**:\n\t- To start using Kestrine, install it on two or "
                                           "more devices.\n\t- Since screen capture")));
    QVERIFY(help.endsWith(QStringLiteral("not uploaded to any external servers or databases.")));
    const QStringList lines = help.split(QLatin1Char('\n'));
    // 4 heading lines plus 12 bullet lines and no trailing newline, since a final newline would
    // add an empty seventeenth piece.
    QCOMPARE(lines.size(), 4 + 12);
    // A heading is "N. **Title**:" with N from 1 to 4; a bullet line is a tab, a dash, a space and
    // then a non-space character.
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^[1-4]\\. \\*\\*[^*]+\\*\\*:$"))).size(), 4);
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^\\t- \\S"))).size(), 12);
}

void TextsTest::pluralChoosesOneOnlyForOne_data()
{
    QTest::addColumn<int>("locale");
    QTest::addColumn<bool>("startupRule");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");

    // Each locale has its singular text and its counted text, where N stands for the count and is
    // swapped for the number when rows are built.
    const struct {
        AppLocale locale;
        const char *one;
        const char *other; // with N for the count
    } forms[] = {
        {AppLocale::en, "Moved to Trash", "(N) Moved to Trash"},
        {AppLocale::fr, "Déplacé à la corbeille", "(N) Déplacés à la corbeille"},
        {AppLocale::ru, "Перемещено в Корзину", "Перемещено в Корзину (N)"},
        {AppLocale::ja, "ゴミ箱に移動されました", "(N) 個をゴミ箱に移動しました"},
        {AppLocale::ar, "المحول إلى السلة", "المحول إلى السلة (N)"},
        {AppLocale::fi, "Siirrettiin roskakoriin", "N siirrettiin roskakoriin"},
    };
    // 6 locales times 2 rule settings times 4 counts gives 48 rows, each named by locale tag, rule
    // and count.
    for (const auto &form : forms) {
        for (bool startupRule : {false, true}) {
            for (int count : {0, 1, 2, 21}) {
                // Only a count of 1 expects the singular, in every locale, so for fi with 21 the
                // expected text is "21 siirrettiin roskakoriin".
                const QString expected = count == 1 ? QString::fromUtf8(form.one)
                                                    : QString::fromUtf8(form.other).replace(QLatin1Char('N'),
                                                                                            QString::number(count));
                QTest::addRow("%s %s rule %d", qPrintable(localeTag(form.locale)), startupRule ? "start-up" : "runtime",
                              count)
                    << static_cast<int>(form.locale) << startupRule << count << expected;
            }
        }
    }
}

void TextsTest::pluralChoosesOneOnlyForOne()
{
    QFETCH(int, locale);
    QFETCH(bool, startupRule);
    QFETCH(int, count);
    QFETCH(QString, expected);
    const auto tree = fixtureTree(static_cast<AppLocale>(locale),
                                  startupRule ? std::optional<PluralResolver>(startupPluralRule) : std::nullopt);
    QCOMPARE(tree->messages().movedToTrash(count), expected);
}

void TextsTest::numbersAreDecimalDigitsInEveryLocale()
{
    // The default locale is put back before any QCOMPARE, because a failing compare returns from
    // the test and would leave ar_EG as the default for later tests.
    const QLocale previous;
    QLocale::setDefault(QLocale(QStringLiteral("ar_EG")));
    const auto ar = fixtureTree(AppLocale::ar, startupPluralRule);
    const QString added = ar->messages().imagesAdded(1000);
    const QString selected = englishTree().gallery().selectedOf(1000, 12345);
    QLocale::setDefault(previous);
    // Counts come out as ASCII digits with no group separator even though ar_EG is the default
    // locale.
    QCOMPARE(added, QStringLiteral("تمت إضافة 1000 صور"));
    QCOMPARE(selected, QStringLiteral("1000 of 12345 selected"));
}

void TextsTest::leftOutKeyShowsEnglishButEmptyTextStaysEmpty()
{
    // The Finnish fixture is loaded without a start-up plural rule.
    const auto fi = fixtureTree(AppLocale::fi);
    QCOMPARE(fi->errors().offline(QStringLiteral("Office PC")), QStringLiteral("Office PC is offline"));
    // The Finnish file has its own busy text but no offline text, so offline shows English while
    // busy shows Finnish.
    QCOMPARE(fi->errors().busy(QStringLiteral("Office PC")), QStringLiteral("Office PC: Varattu"));
    // The Finnish reviewed text is present and empty, and has() confirms it exists, so an empty
    // text stays empty and is not replaced by English "Yes".
    QCOMPARE(fi->translationNotice().reviewed(), QString());
    QCOMPARE(fi->ownTexts()->has(TextKey::translationNotice_reviewed), true);
    QCOMPARE(fi->ownTexts()->has(TextKey::errors_offline), false);
}

void TextsTest::groupsAreMadeOnceAndKept()
{
    const Translations en = englishTree();
    // Equal addresses show that group accessors return the same stored object on each call,
    // sub-groups included.
    QCOMPARE(&en.common(), &en.common());
    QCOMPARE(&en.settings().sections(), &en.settings().sections());
    QCOMPARE(en.settings().sections().colorsAndUi(), QStringLiteral("Colors & UI"));
}

void TextsTest::overridesReplacePlainTexts()
{
    // The override is keyed by the dotted path "gallery.trash" and replaces only that plain text;
    // gallery.all keeps its English value.
    const Translations en(TranslationMetadata{AppLocale::en, {{QStringLiteral("gallery.trash"), QStringLiteral("Bin")}},
                                              std::nullopt},
                          english(), english());
    QCOMPARE(en.gallery().trash(), QStringLiteral("Bin"));
    QCOMPARE(en.gallery().all(), QStringLiteral("All"));
}

// The texts need no GUI, so the test runs without a QGuiApplication.
QTEST_GUILESS_MAIN(TextsTest)
#include "tst_texts.moc"
