/*
 * Exercises SettingsViewModel and the dialog models it opens against the fixture's store, fake
 * dialogs, snackbars and desktop integration. Switch setters write one preference each; when a
 * write fails they show an error and re-announce the stored value. Autostart keeps the chosen
 * value in the store whatever the desktop answers. Theme, primary colour and network settings go
 * through dialog models whose answers come from the fixture's queued dialog answers. Several tests
 * delete a page while its coroutine is pending, to check that late results reach neither dialogs
 * nor snackbars.
 */
#include "ui/settings/NetworkSettingsDialog.h"
#include "ui/settings/PrimaryColorDialog.h"
#include "ui/settings/SettingsViewModel.h"

#include "SettingsFixture.h"
#include "support/AwaitTask.h"
#include "support/GalleryTestLists.h"
#include "support/StoreTestSupport.h"

#include "i18n/I18nProviders.h"

#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorotimer.h>

using namespace kestrine;
using namespace kestrine::test;

namespace {

// Sentinel for no primary colour (dynamic colours) in qint64 test columns; colorOf maps it to
// nullopt.
constexpr qint64 kNone = -1;
constexpr qint64 kRed = 0xFFF44336;

std::optional<std::int64_t> colorOf(qint64 value) { return value == kNone ? std::nullopt : std::optional<std::int64_t>(value); }

// A desktop whose autostart answer comes after a while, so a page can close meanwhile.
struct SlowDesktop : FakeDesktopIntegration {
    // Records the request like the fake it extends, then answers after 50 ms so the page can be
    // deleted first.
    QCoro::Task<bool> applyAutostart(bool enable) override
    {
        calls << QStringLiteral("applyAutostart");
        autostartRequests.push_back(enable);
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
        co_return autostartAnswer;
    }
};

} // namespace

class SettingsViewModelTest : public QObject {
    Q_OBJECT
private slots:
    void switchesWriteTheirSetting();
    void refusedWriteShowsTheErrorAndTheStoredValue();
    void autostart_data();
    void autostart();
    void autostartFailureAfterThePageClosedShowsNothing();
    void themeDialog_data();
    void themeDialog();
    void primaryColor_data();
    void primaryColor();
    void primaryColorDialogIsOpenedWithItsModel();
    void networkSaveRefusesABadGroupAndWritesOnce();
    void networkSaveThatCannotBeWrittenStoresNothing();
    void translationNotice_data();
    void translationNotice();
    void translationNoticeNotShownAfterThePageClosed();
};

void SettingsViewModelTest::switchesWriteTheirSetting()
{
    SettingsFixture f;
    SettingsViewModel vm(f.ui);
    QSignalSpy changed(&vm, &SettingsViewModel::changed);
    vm.setPreviewCaptures(false);
    vm.setIncludeCursor(false);
    vm.setHideUnpaired(true);
    vm.setBlockUnpaired(true);
    vm.setSaveRemoteCaptures(true);
    vm.setCloseToTray(false);
    QCOMPARE(f.stored().previewCaptures, false);
    QCOMPARE(f.stored().includeCursor, false);
    QCOMPARE(f.stored().hideUnpaired, true);
    QCOMPARE(f.stored().blockUnpaired, true);
    QCOMPARE(f.stored().saveRemoteCaptures, true);
    QCOMPARE(f.stored().closeToTray, false);
    // At least six, one per setter; the check allows more in case a setter emits more than once.
    QVERIFY(changed.count() >= 6);
    QCOMPARE(vm.previewCaptures(), false);
    QVERIFY(!f.snackbars.isShown());
    // What a new start reads.
    const PreferencesStore reopened = PreferencesStore::open(f.container.read(persistenceProvider).store().filePath());
    QCOMPARE(reopened.getBool(QStringLiteral("preview_captures")), std::optional<bool>(false));
}

void SettingsViewModelTest::refusedWriteShowsTheErrorAndTheStoredValue()
{
    SettingsFixture f;
    SettingsViewModel vm(f.ui);
    QSignalSpy changed(&vm, &SettingsViewModel::changed);
    {
        // Writes fail only while this guard is alive, which covers just the one setter.
        test::WritesFail failing;
        vm.setPreviewCaptures(false);
    }
    // The stored value stays at its default true, and the view model reports that value too.
    QCOMPARE(f.stored().previewCaptures, true);
    QCOMPARE(vm.previewCaptures(), true);
    // The switch that flipped on its own is told to draw the stored value again.
    QCOMPARE(changed.count(), 1);
    QVERIFY(f.snackbars.isShown());
    QVERIFY(f.snackbars.isError());
    // QVERIFY2 prints the actual text when the message check fails.
    QVERIFY2(f.snackbars.text().contains(QStringLiteral("cannot write preferences")), qPrintable(f.snackbars.text()));
}

void SettingsViewModelTest::autostart_data()
{
    QTest::addColumn<bool>("value");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<bool>("snackbar");
    QTest::newRow("on, applied") << true << true << false;
    QTest::newRow("off, applied") << false << true << false;
    QTest::newRow("off, not applied") << false << false << true;
}

void SettingsViewModelTest::autostart()
{
    QFETCH(bool, value);
    QFETCH(bool, applied);
    QFETCH(bool, snackbar);
    SettingsFixture f;
    // Storing the opposite value first makes each row a real change.
    f.settings().setAutostart(!value);
    f.desktop->autostartAnswer = applied;
    SettingsViewModel vm(f.ui);
    vm.setAutostart(value);
    // QTRY is used because the desktop call completes asynchronously.
    QTRY_COMPARE(f.desktop->autostartRequests, std::vector<bool>{value});
    // The preference keeps the user's choice whatever the desktop did.
    QCOMPARE(f.stored().autostart, value);
    // Only a false answer from the desktop shows a snackbar.
    QTRY_COMPARE(f.snackbars.isShown(), snackbar);
    if (snackbar) {
        QCOMPARE(f.snackbars.text(), QStringLiteral("Failed to edit autostart"));
        QVERIFY(f.snackbars.isError());
    }
}

void SettingsViewModelTest::autostartFailureAfterThePageClosedShowsNothing()
{
    UiFixture f;
    auto desktop = std::make_shared<SlowDesktop>();
    desktop->autostartAnswer = false;
    // The slow desktop replaces the fixture's integration, so its answer arrives after the page is
    // gone.
    f.container.overrideWith(desktopIntegrationProvider, std::static_pointer_cast<DesktopIntegration>(desktop));
    auto *vm = new SettingsViewModel(f.ui);
    vm->setAutostart(false);
    delete vm;
    // 200 ms outlasts the 50 ms answer, so a late snackbar would have appeared by now.
    QTest::qWait(200);
    QCOMPARE(desktop->autostartRequests, std::vector<bool>{false});
    QCOMPARE(f.container.read(settingsProvider).state().autostart, false);
    QVERIFY(!f.snackbars.isShown());
}

void SettingsViewModelTest::themeDialog_data()
{
    QTest::addColumn<QVariant>("answer"); // invalid: dismissed
    QTest::addColumn<ThemeMode>("mode");
    QTest::newRow("dark chosen") << QVariant(2) << ThemeMode::dark;
    QTest::newRow("light chosen") << QVariant(1) << ThemeMode::light;
    // No answer is queued, so the dialog counts as dismissed and the mode stays system.
    QTest::newRow("cancelled") << QVariant() << ThemeMode::system;
}

void SettingsViewModelTest::themeDialog()
{
    QFETCH(QVariant, answer);
    QFETCH(ThemeMode, mode);
    SettingsFixture f;
    if (answer.isValid())
        f.dialogs.answers.push_back(answer);
    SettingsViewModel vm(f.ui);
    test::await(chooseTheme(QPointer(&vm)));
    QCOMPARE(f.dialogs.lastFile(), QStringLiteral("ThemeDialog.qml"));
    // The dialog opens with index 0 preselected while the stored mode is system.
    QCOMPARE(f.dialogs.opened.last().properties.value(QStringLiteral("selected")).toInt(), 0);
    QCOMPARE(f.stored().themeMode, mode);
    // themeMode() reports the enum's name, not its number.
    QCOMPARE(vm.themeMode(), enumName(mode));
}

void SettingsViewModelTest::primaryColor_data()
{
    QTest::addColumn<qint64>("initial");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<qint64>>("storedAfterEachStep");

    const qint64 blue = 0xFF2196F3;
    const qint64 purple = 0xFF9C27B0;
    const qint64 teal = 0xFF009688;
    // Each step's effect is stored at once. Cancel must therefore write back the colour held when
    // the model was created, while a dismiss keeps the last one tried.
    QTest::newRow("swatches tried, then Cancel restores dynamic")
        << kNone << test::strs({"choose:2", "choose:8", "cancel"}) << QList<qint64>{purple, teal, kNone};
    QTest::newRow("dynamic tried, then Cancel restores red")
        << kRed << test::strs({"dynamic:on", "cancel"}) << QList<qint64>{kNone, kRed};
    QTest::newRow("dismissed keeps the last colour")
        << kNone << test::strs({"choose:2", "dismiss"}) << QList<qint64>{purple, purple};
    QTest::newRow("dynamic dismissed stays dynamic") << kRed << test::strs({"dynamic:on", "dismiss"})
                                                      << QList<qint64>{kNone, kNone};
    QTest::newRow("OK keeps the chosen swatch") << kRed << test::strs({"choose:5", "ok"}) << QList<qint64>{blue, blue};
    // Turning dynamic off with no prior colour stores blue, the same colour swatch 5 gives.
    QTest::newRow("dynamic off starts at blue") << kNone << test::strs({"dynamic:off", "ok"}) << QList<qint64>{blue, blue};
}

void SettingsViewModelTest::primaryColor()
{
    QFETCH(qint64, initial);
    QFETCH(QStringList, steps);
    QFETCH(QList<qint64>, storedAfterEachStep);
    SettingsFixture f;
    f.settings().setPrimaryColor(colorOf(initial));
    auto model = std::make_unique<PrimaryColorModel>(f.ui);
    QCOMPARE(model->dynamic(), initial == kNone);
    QCOMPARE(model->swatches().size(), 19);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        // Each step is written as verb:argument; splitting on ':' puts the verb in step[0].
        const QStringList step = steps[i].split(QLatin1Char(':'));
        if (step[0] == QLatin1String("choose")) {
            model->choose(step[1].toInt());
            QCOMPARE(model->selectedIndex(), step[1].toInt());
        } else if (step[0] == QLatin1String("dynamic")) {
            model->setDynamic(step[1] == QLatin1String("on"));
            QCOMPARE(model->dynamic(), step[1] == QLatin1String("on"));
        } else if (step[0] == QLatin1String("cancel")) {
            model->cancel();
        } else if (step[0] == QLatin1String("ok")) {
            model->accept();
        } else {
            model.reset(); // Escape or a tap outside: the dialog and its model go, nothing more
        }
        // After every step, including the reset, the stored colour must match that step's expected
        // value; kNone means dynamic.
        QCOMPARE(f.stored().primaryColor, colorOf(storedAfterEachStep[i]));
    }
}

void SettingsViewModelTest::primaryColorDialogIsOpenedWithItsModel()
{
    SettingsFixture f;
    // No answer is queued, so the dialog is dismissed right away.
    test::await(showPrimaryColorDialog(f.ui));
    QCOMPARE(f.dialogs.lastFile(), QStringLiteral("PrimaryColorDialog.qml"));
    // Dismissed: nothing changed.
    QCOMPARE(f.stored().primaryColor, std::nullopt);
}

void SettingsViewModelTest::networkSaveRefusesABadGroupAndWritesOnce()
{
    SettingsFixture f;
    const SettingsState before = f.stored();
    NetworkSettingsModel model(f.ui);
    QCOMPARE(model.port(), QStringLiteral("49283"));
    QCOMPARE(model.multicast(), QStringLiteral("224.0.0.192"));
    const std::uint64_t writes = f.writes();

    // The bad group and bad range are refused, but the valid port and the switches are still
    // saved.
    const auto port = model.save(NetworkSettingsFields{QStringLiteral("50001"), QStringLiteral("10.0.0.1:5000"), QStringLiteral("1.2.3"), false, true});

    QCOMPARE(port, std::optional<std::int64_t>(50001));
    // All accepted fields go out in a single store write, not one write per field.
    QCOMPARE(f.writes(), writes + 1);
    QCOMPARE(f.stored().port, std::int64_t(50001));
    QCOMPARE(f.stored().multicastScan, false);
    QCOMPARE(f.stored().multicastGroup, before.multicastGroup);
    QCOMPARE(f.stored().multicastPort, before.multicastPort);
    QCOMPARE(f.stored().scanIpRange, before.scanIpRange);
    QVERIFY(f.snackbars.isError());
    // Each refused field adds its own line to one error snackbar, with the group first.
    QCOMPARE(f.snackbars.text(), QStringLiteral("Invalid multicast group\nInvalid IP range"));
}

void SettingsViewModelTest::networkSaveThatCannotBeWrittenStoresNothing()
{
    SettingsFixture f;
    const SettingsState before = f.stored();
    const QString file = f.container.read(persistenceProvider).store().filePath();
    // The file's bytes are read before the save, so the test can prove they stay the same.
    QFile original(file);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray content = original.readAll();
    NetworkSettingsModel model(f.ui);
    std::optional<std::int64_t> port;
    {
        test::WritesFail failing;
        port = model.save(NetworkSettingsFields{QStringLiteral("50001"), QStringLiteral("224.0.0.9:5000"), QStringLiteral("10.0.0.1-9"), false, false});
    }
    // A failed write returns nullopt and leaves both the in-memory state and the file as before.
    QCOMPARE(port, std::nullopt);
    QCOMPARE(f.stored(), before);
    QFile after(file);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), content);
    QVERIFY(f.snackbars.isError());
}

void SettingsViewModelTest::translationNotice_data()
{
    QTest::addColumn<bool>("firstRun");
    QTest::addColumn<AppLocale>("locale");
    QTest::addColumn<QVariant>("answer"); // invalid: dismissed
    QTest::addColumn<QStringList>("dialogs");

    QTest::newRow("first run, German, agreed") << true << AppLocale::de << QVariant(true)
                                               << test::strs({"ConfirmDialog.qml", "LanguageDialog.qml"});
    QTest::newRow("first run, German, declined") << true << AppLocale::de << QVariant(false)
                                                 << test::strs({"ConfirmDialog.qml"});
    QTest::newRow("first run, German, dismissed") << true << AppLocale::de << QVariant()
                                                  << test::strs({"ConfirmDialog.qml"});
    QTest::newRow("first run, English") << true << AppLocale::en << QVariant(true) << QStringList{};
    QTest::newRow("first run, reviewed Italian") << true << AppLocale::it << QVariant(true) << QStringList{};
    QTest::newRow("later run, German") << false << AppLocale::de << QVariant(true) << QStringList{};
}

void SettingsViewModelTest::translationNotice()
{
    QFETCH(bool, firstRun);
    QFETCH(AppLocale, locale);
    QFETCH(QVariant, answer);
    QFETCH(QStringList, dialogs);
    SettingsFixture f;
    test::await(f.container.read(localeSettingsProvider).setLocale(locale));
    PersistenceService &persistence = f.container.read(persistenceProvider);
    if (firstRun)
        persistence.markFirstRun();
    if (answer.isValid())
        f.dialogs.answers.push_back(answer);
    // A second, empty answer is queued for a dialog opened after the first, such as the language
    // dialog.
    f.dialogs.answers.push_back(QVariant());

    {
        SettingsViewModel vm(f.ui);
        // Constructing the page is enough to start the notice; the wait gives it time to open its
        // dialogs.
        QTest::qWait(300);
        QStringList opened;
        for (const auto &dialog : f.dialogs.opened)
            opened << dialog.source.fileName();
        QCOMPARE(opened, dialogs);
        if (!dialogs.isEmpty()) {
            QCOMPARE(f.dialogs.opened[0].properties.value(QStringLiteral("title")).toString(),
                     currentTranslations(f.container)->translationNotice().noticeTitle());
            // The German title is checked literally as well as through the current translations.
            QCOMPARE(f.dialogs.opened[0].properties.value(QStringLiteral("title")).toString(),
                     QStringLiteral("Übersetzt von GPT-4!"));
        }
    }
    // Once per run: a notice shown takes the flag with it, so a second visit of the page shows
    // nothing more; a notice not shown leaves the flag as it was.
    QCOMPARE(persistence.isFirstRun(), firstRun && dialogs.isEmpty());
    const qsizetype shown = f.dialogs.opened.size();
    // A second page on the same run must open no further dialog.
    SettingsViewModel again(f.ui);
    QTest::qWait(300);
    QCOMPARE(f.dialogs.opened.size(), shown);
}

void SettingsViewModelTest::translationNoticeNotShownAfterThePageClosed()
{
    SettingsFixture f;
    test::await(f.container.read(localeSettingsProvider).setLocale(AppLocale::de));
    f.container.read(persistenceProvider).markFirstRun();
    // The page is deleted right after construction. The notice is not shown, yet the first-run
    // flag is still cleared.
    delete new SettingsViewModel(f.ui);
    QTest::qWait(300);
    QVERIFY(f.dialogs.opened.isEmpty());
    QCOMPARE(f.container.read(persistenceProvider).isFirstRun(), false);
}

QTEST_MAIN(SettingsViewModelTest)
#include "tst_settings_view_model.moc"
