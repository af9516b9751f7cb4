/*
 * Tests the dialog view models against a real settings store and fake desktop services. One group
 * checks the pure helpers: how a gallery item's source device is named and typed, and how an image
 * file's size is summarised. Another checks that LanguageChoiceModel stores, applies and closes,
 * and that CaptureOptionsModel writes exactly two settings. Each test builds its own StoreFixture
 * and container overrides, so no state carries between tests. The models are observed through
 * shared pointers, signal spies and a fresh read of the preferences file.
 */
#include "ui/common/Formatters.h"
#include "ui/common/SnackbarHost.h"
#include "ui/dialogs/CaptureOptionsSheet.h"
#include "ui/dialogs/ImageDetailsSheet.h"
#include "ui/dialogs/LanguageDialog.h"

#include "support/AwaitTask.h"
#include "support/FakeDesktopIntegration.h"
#include "support/StoreTestSupport.h"

#include "i18n/I18nProviders.h"

#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

using namespace kestrine;

namespace {

// Records the call through the base class and then throws. This lets a test check that a tray
// failure after the locale is saved neither undoes the choice nor surfaces an error.
class FailingTray : public test::FakeDesktopIntegration {
public:
    void rebuildTray() override
    {
        FakeDesktopIntegration::rebuildTray();
        // The throw comes after the base call, so `calls` still holds "rebuildTray" for the test
        // to compare.
        throw std::runtime_error("no tray");
    }
};

// Builds a paired favourite in which only the fingerprint, alias, edited alias and type vary. The
// other fields are fixed values that imageSource does not need to differ.
FavoriteDevice paired(const QString &fingerprint, const QString &alias, std::optional<QString> edited, DeviceType type)
{
    FavoriteDevice device;
    device.id = QStringLiteral("id-") + alias;
    device.fingerprint = fingerprint;
    device.ip = QStringLiteral("10.0.0.2");
    device.port = 49283;
    device.alias = alias;
    device.deviceType = type;
    device.pairId = QStringLiteral("pair");
    device.editedAlias = std::move(edited);
    return device;
}

// Builds a gallery item with the sender's fingerprint and the alias recorded on receipt, either of
// which may be absent.
GalleryItem itemFrom(std::optional<QString> fingerprint, std::optional<QString> alias)
{
    GalleryItem item;
    item.id = QStringLiteral("item");
    item.fileName = QStringLiteral("shot.png");
    item.fingerprint = std::move(fingerprint);
    item.alias = std::move(alias);
    return item;
}

} // namespace

Q_DECLARE_METATYPE(GalleryItem)
Q_DECLARE_METATYPE(ImageSource)

class DialogModelsTest : public QObject {
    Q_OBJECT
private slots:
    void imageSource_data()
    {
        QTest::addColumn<GalleryItem>("item");
        QTest::addColumn<ImageSource>("source");
        // These 40-character fingerprints match the two favourites that imageSource() builds, so a
        // row can hit or miss a paired device.
        const QString a = QString(40, QLatin1Char('a'));
        const QString b = QString(40, QLatin1Char('b'));
        // An item with no fingerprint counts as taken here. Its name is the translated "This
        // Device" and its type is the own-device type passed in, linux.
        QTest::newRow("taken here") << itemFrom(std::nullopt, std::nullopt)
                                    << ImageSource{QStringLiteral("This Device"), DeviceType::linux};
        // Without an alias a fingerprint alone is not enough to name a peer, so the item is
        // treated as local.
        QTest::newRow("a fingerprint without alias counts as here")
            << itemFrom(a, std::nullopt) << ImageSource{QStringLiteral("This Device"), DeviceType::linux};
        // The favourite's edited alias "Office" outranks both the stored "old name" and the device
        // alias "DESKTOP-1". The type comes from the favourite.
        QTest::newRow("paired, renamed") << itemFrom(a, QStringLiteral("old name"))
                                         << ImageSource{QStringLiteral("Office"), DeviceType::windows};
        // With no edited alias, the favourite's own alias "MacBook" replaces the name stored on
        // the item.
        QTest::newRow("paired, own name") << itemFrom(b, QStringLiteral("old name"))
                                          << ImageSource{QStringLiteral("MacBook"), DeviceType::mac};
        // A fingerprint matching no favourite falls back to the item's stored alias, returned
        // unescaped, with the type unknown.
        QTest::newRow("no longer paired") << itemFrom(QString(40, QLatin1Char('c')), QStringLiteral("<b>Gone</b>"))
                                          << ImageSource{QStringLiteral("<b>Gone</b>"), DeviceType::unknown};
    }

    void imageSource()
    {
        QFETCH(GalleryItem, item);
        QFETCH(ImageSource, source);
        // A default LocaleSettings supplies the translations that produce the expected "This
        // Device" text.
        LocaleSettings locales;
        const FavoriteDevices devices{
            paired(QString(40, QLatin1Char('a')), QStringLiteral("DESKTOP-1"), QStringLiteral("Office"), DeviceType::windows),
            paired(QString(40, QLatin1Char('b')), QStringLiteral("MacBook"), std::nullopt, DeviceType::mac)};
        // The last argument is this machine's device type, which only the local rows report.
        QCOMPARE(kestrine::imageSource(item, devices, *locales.currentTranslations(), DeviceType::linux), source);
    }

    void imageInfoText()
    {
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("a.png"));
        QImage image(1920, 1080, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(png));
        // The size is read back after saving because PNG compression makes the byte count unknown
        // beforehand.
        const qint64 size = QFileInfo(png).size();
        QCOMPARE(kestrine::imageInfoText(png), QStringLiteral("1920x1080 (%1)").arg(formatByteSize(size)));

        // A missing file yields an empty string rather than an error.
        QCOMPARE(kestrine::imageInfoText(dir.filePath(QStringLiteral("missing.png"))), QString());
        QFile fake(dir.filePath(QStringLiteral("fake.png")));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("not an image");
        fake.close();
        // A file named .png whose bytes are not an image also yields an empty string, so the
        // contents decide, not the extension.
        QCOMPARE(kestrine::imageInfoText(fake.fileName()), QString());
    }

    void choosingALanguageStoresAppliesAndCloses()
    {
        test::StoreFixture store;
        auto locales = std::make_shared<LocaleSettings>();
        auto desktop = std::make_shared<test::FakeDesktopIntegration>();
        // Both overrides hand the container shared pointers that the test keeps, so it can later
        // check the applied locale and the tray calls.
        store.container->overrideWith(localeSettingsProvider, locales);
        store.container->overrideWith<DesktopIntegration>(desktopIntegrationProvider, desktop);
        SnackbarHost snackbars;
        LanguageChoiceModel model(*store.container, snackbars);
        QSignalSpy closes(&model, &LanguageChoiceModel::closeRequested);
        // Row 0 is the follow-the-device entry; the second test shows that choosing it clears the
        // stored locale.
        QCOMPARE(model.selectedRow(), 0);

        // Rows are offset by one for that entry, so each AppLocale sits at enumIndex + 1.
        const int german = static_cast<int>(enumIndex(AppLocale::de)) + 1;
        test::await(model.chooseRow(german));
        QCOMPARE(model.selectedRow(), german);
        // The preferences file is reopened from disk, proving the choice was persisted and not
        // only held in memory.
        QCOMPARE(PreferencesStore::open(store.prefsPath).getString(settings::locale.key), std::optional<QString>(QStringLiteral("de")));
        QCOMPARE(locales->currentLocale(), AppLocale::de);
        // The tray is rebuilt exactly once after the switch.
        QCOMPARE(desktop->calls, QStringList{QStringLiteral("rebuildTray")});
        QCOMPARE(closes.count(), 1);

        // A row that names nothing changes nothing.
        test::await(model.chooseRow(99));
        // An out-of-range row neither closes the dialog nor rebuilds the tray.
        QCOMPARE(closes.count(), 1);
        QCOMPARE(desktop->calls.size(), 1);
    }

    void aTrayThatCannotBeRedrawnDoesNotUndoTheChoice()
    {
        test::StoreFixture store;
        auto locales = std::make_shared<LocaleSettings>();
        auto desktop = std::make_shared<FailingTray>();
        store.container->overrideWith(localeSettingsProvider, locales);
        store.container->overrideWith<DesktopIntegration>(desktopIntegrationProvider, desktop);
        // German is stored first so that choosing row 0 has a saved locale to remove.
        store.container->read(settingsProvider).persistLocale(AppLocale::de);
        SnackbarHost snackbars;
        LanguageChoiceModel model(*store.container, snackbars);
        QSignalSpy closes(&model, &LanguageChoiceModel::closeRequested);

        test::await(model.chooseRow(0));
        QCOMPARE(model.selectedRow(), 0);
        QVERIFY(!PreferencesStore::open(store.prefsPath).contains(settings::locale.key));
        QVERIFY(locales->listensToDeviceLocale());
        QCOMPARE(desktop->calls, QStringList{QStringLiteral("rebuildTray")});
        QCOMPARE(closes.count(), 1);
        // The exception from rebuildTray is absorbed: the locale key stays removed, the dialog
        // still closes, and no snackbar appears.
        QVERIFY(!snackbars.isShown());
    }

    void captureOptionsFollowOnlyTheirTwoSettings()
    {
        test::StoreFixture store;
        SettingsNotifier &settings = store.container->read(settingsProvider);
        SnackbarHost snackbars;
        CaptureOptionsModel model(settings, snackbars);
        QSignalSpy changes(&model, &CaptureOptionsModel::changed);

        // A change to an unrelated setting must not emit `changed`.
        settings.setGalleryZoom(1);
        QCOMPARE(changes.count(), 0);

        model.setIncludeCursor(false);
        QCOMPARE(settings.state().includeCursor, false);
        QCOMPARE(PreferencesStore::open(store.prefsPath).getBool(settings::includeCursor.key), std::optional<bool>(false));
        model.setQuickPreview(false);
        QCOMPARE(settings.state().previewCaptures, false);
        // Each setter emits exactly one `changed`, giving two in total.
        QCOMPARE(changes.count(), 2);
        QVERIFY(!model.includeCursor());
        QVERIFY(!model.quickPreview());
        QVERIFY(!snackbars.isShown());
    }
};

QTEST_MAIN(DialogModelsTest)
#include "tst_dialog_models.moc"
