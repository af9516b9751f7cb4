/*
 * Runs the dialog helpers against QmlDialogHost on a real offscreen window. Each test starts a
 * helper as a task, waits for the popup to open, acts by click, key or close, and then checks the
 * task's result and the popup count. init builds a fresh store fixture, window and host for every
 * test. cleanup tears them down in reverse order and restores English, since the language test
 * changes the current locale. UiContext bundles the container, host and fixture objects for the
 * sheets that read or write settings and the gallery.
 */
#include "ui/common/DialogHost.h"
#include "ui/common/QmlModules.h"
#include "ui/common/UiContext.h"
#include "ui/dialogs/CaptureOptionsSheet.h"
#include "ui/dialogs/CommonDialogs.h"
#include "ui/dialogs/ImageDetailsSheet.h"
#include "ui/dialogs/LanguageDialog.h"

#include "support/AwaitTask.h"
#include "support/PendingTask.h"
#include "support/QmlUiFixture.h"
#include "support/QuickItems.h"
#include "support/StoreTestSupport.h"

#include "core/gallery/GalleryStore.h"
#include "core/records/DeviceInfo.h"
#include "i18n/I18nProviders.h"

#include <QFileInfo>
#include <QImage>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTest>

using namespace kestrine;
using test::clickItem;
using test::findButton;
using test::findShown;
using test::startTask;

// The real dialogs and sheets on an offscreen window, driven as a user would: their texts are
// there, a button's answer comes back, and Escape or a close from outside answers nothing.
class DialogHostTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // A fresh store for each test, so settings and preferences written by one test do not
        // reach the next.
        m_store = std::make_unique<test::StoreFixture>();
        // The store uses the fixture's locale settings, so a language chosen in the dialog shows
        // in m_qml.locales.
        m_store->container->overrideWith(localeSettingsProvider, m_qml.locales);
        m_store->container->overrideWith(deviceRawInfoProvider, std::make_shared<DeviceInfo>());
        // Published before any component is created on this engine, so the QML it loads can reach
        // the fixture objects.
        m_qml.publish(m_engine);
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nWindow { width: 800; height: 700; visible: true }", QUrl());
        // The root is cast to QQuickWindow; a root of another type gives null and fails the check
        // below.
        m_window.reset(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Keys go to the active window (on a display without a window manager, nothing else
        // activates it).
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // The host opens its dialogs over this window, so the searches and clicks below go to
        // m_window.
        m_host = std::make_unique<QmlDialogHost>(m_engine, m_window.get());
        m_ui = std::make_unique<UiContext>(UiContext{*m_store->container, *m_host, m_qml.objects.snackbars,
                                                     m_qml.objects.navigator, m_qml.objects.popups, [] { return true; }});
    }

    void cleanup()
    {
        // Torn down in the reverse order of init: the UI context and host refer to the window and
        // the store, so they go first.
        m_ui.reset();
        m_host.reset();
        m_window.reset();
        m_store.reset();
        // Restores English for the next test, since the language test changes the current locale.
        test::await(m_qml.locales->setLocale(AppLocale::en));
    }

    void confirmDialogAnswers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("answer"); // 1 true, 0 false, -1 none
        QTest::newRow("OK") << "OK" << 1;
        QTest::newRow("Cancel") << "Cancel" << 0;
        QTest::newRow("Escape") << "Escape" << -1;
        QTest::newRow("a tap outside") << "outside" << -1;
        QTest::newRow("closed from outside") << "closeAll" << -1;
    }

    void confirmDialogAnswers()
    {
        QFETCH(QString, how);
        QFETCH(int, answer);
        auto pending = startTask(showConfirmDialog(*m_host, QStringLiteral("Delete Bob?"),
                                                   QStringLiteral("This action cannot be undone.")));
        // Waits for the popup to open, so the text searches run only once it is shown.
        QVERIFY(test::waitOpened(m_qml.objects.popups));
        QVERIFY(findShown(*m_window, QStringLiteral("Delete Bob?")));
        QVERIFY(findShown(*m_window, QStringLiteral("This action cannot be undone.")));
        QVERIFY(findButton(*m_window, QStringLiteral("Cancel")));

        if (how == u"Escape")
            QTest::keyClick(m_window.get(), Qt::Key_Escape);
        else if (how == u"outside")
            QTest::mouseClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        else if (how == u"closeAll")
            m_qml.objects.popups.closeAll();
        else
            clickItem(*m_window, findButton(*m_window, how));

        QTRY_VERIFY(pending->done);
        // An answer of -1 maps to nullopt, 1 to true and 0 to false.
        const std::optional<bool> expected = answer < 0 ? std::nullopt : std::optional<bool>(answer == 1);
        QCOMPARE(*pending->result, expected);
        // Every way out, including Escape and an outside close, also removes the popup.
        QCOMPARE(m_qml.objects.popups.count(), 0);
    }

    void aDialogStillSlidingInIsClosedToo()
    {
        // There is no waitOpened here: the popup is already counted but still opening, and
        // closeAll must end it too, with no answer.
        auto pending = startTask(showConfirmDialog(*m_host, QStringLiteral("Delete Bob?"), QString()));
        QCOMPARE(m_qml.objects.popups.count(), 1);
        m_qml.objects.popups.closeAll();
        QTRY_VERIFY(pending->done);
        QCOMPARE(*pending->result, std::nullopt);
        QCOMPARE(m_qml.objects.popups.count(), 0);
    }

    void confirmSheetAnswersTrueOrNothing()
    {
        auto confirmed = startTask(showConfirmSheet(*m_host, QStringLiteral("Server Failure"),
                                                    QStringLiteral("Other devices will not be able to connect."),
                                                    QStringLiteral("Restart Server"), true));
        QVERIFY(test::waitOpened(m_qml.objects.popups));
        QVERIFY(findShown(*m_window, QStringLiteral("Server Failure")));
        clickItem(*m_window, findButton(*m_window, QStringLiteral("Restart Server")));
        QTRY_VERIFY(confirmed->done);
        QCOMPARE(*confirmed->result, std::optional<bool>(true));

        auto dismissed = startTask(showConfirmSheet(*m_host, QStringLiteral("Pair?"), QString(),
                                                    QStringLiteral("Send pairing request"), false));
        QVERIFY(test::waitOpened(m_qml.objects.popups));
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QTRY_VERIFY(dismissed->done);
        QCOMPARE(*dismissed->result, std::nullopt);

        // The sheet lies at the bottom: a tap above it.
        auto tapped = startTask(showConfirmSheet(*m_host, QStringLiteral("Pair?"), QString(),
                                                 QStringLiteral("Send pairing request"), false));
        QVERIFY(test::waitOpened(m_qml.objects.popups));
        // x 400 is the horizontal centre of the 800-wide window and y 20 is near its top, above
        // the sheet.
        QTest::mouseClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 20));
        QTRY_VERIFY(tapped->done);
        QCOMPARE(*tapped->result, std::nullopt);
    }

    void aDialogGoneWithTheWindowAnswersNothing()
    {
        auto pending = startTask(showConfirmDialog(*m_host, QStringLiteral("Reset settings?"), QString()));
        QVERIFY(test::waitOpened(m_qml.objects.popups));
        // Destroying the window takes the open dialog with it; the task must still finish, with no
        // answer.
        m_window.reset();
        QTRY_VERIFY(pending->done);
        QCOMPARE(*pending->result, std::nullopt);
    }

    void textInputSubmitsWithEnterAndCancelsToNothing()
    {
        auto entered = startTask(showTextInputDialog(*m_host, QStringLiteral("Device name"), QStringLiteral("Desk")));
        QVERIFY(test::waitOpened(m_qml.objects.popups));
        QTRY_VERIFY(findShown(*m_window, QStringLiteral("Desk")));
        // The typed text lands after the initial one: "Desk" plus " PC  " gives "Desk PC  ", which
        // is trimmed to "Desk PC".
        test::typeText(*m_window, QStringLiteral(" PC  "));
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QTRY_VERIFY(entered->done);
        QCOMPARE(*entered->result, std::optional<QString>(QStringLiteral("Desk PC")));

        auto cancelled = startTask(showTextInputDialog(*m_host, QStringLiteral("Device name"), QStringLiteral("Desk")));
        QVERIFY(test::waitOpened(m_qml.objects.popups));
        clickItem(*m_window, findButton(*m_window, QStringLiteral("Cancel")));
        QTRY_VERIFY(cancelled->done);
        QCOMPARE(*cancelled->result, std::nullopt);
    }

    void captureOptionsWriteTheSettingsAtOnce()
    {
        SettingsNotifier &settings = m_store->container->read(settingsProvider);
        QVERIFY(settings.state().includeCursor);
        auto sheet = startTask(showCaptureOptions(*m_ui));
        QVERIFY(test::waitOpened(m_qml.objects.popups));
        QVERIFY(findShown(*m_window, QStringLiteral("Capture Options")));
        QQuickItem *cursor = findButton(*m_window, QStringLiteral("Include cursor"));
        QVERIFY(cursor);
        clickItem(*m_window, cursor);
        QTRY_VERIFY(!settings.state().includeCursor);
        // The change is already in the preferences file while the sheet is still open, not only
        // once it closes.
        QCOMPARE(PreferencesStore::open(m_store->prefsPath).getBool(settings::includeCursor.key), std::optional<bool>(false));

        // A change from elsewhere shows on the open sheet.
        settings.setPreviewCaptures(false);
        // setPreviewCaptures changes the settings directly, and the open sheet's switch follows
        // them.
        QTRY_COMPARE(findButton(*m_window, QStringLiteral("Quick preview"))->property("checked").toBool(), false);

        clickItem(*m_window, findButton(*m_window, QStringLiteral("Close")));
        QTRY_VERIFY(sheet->done);
    }

    void languageDialogAppliesTheChoiceAndCloses()
    {
        SettingsNotifier &settings = m_store->container->read(settingsProvider);
        auto dialog = startTask(showLanguageDialog(*m_ui));
        QVERIFY(test::waitOpened(m_qml.objects.popups));
        QVERIFY(findShown(*m_window, QStringLiteral("Language")));
        // "System" is chosen while no locale is; the names appear once every language is read.
        QVERIFY(findButton(*m_window, QStringLiteral("System"))->property("checked").toBool());
        // A longer timeout than the QTRY default, to allow for reading every language before the
        // names appear.
        QTRY_VERIFY_WITH_TIMEOUT(findButton(*m_window, QStringLiteral("Deutsch")), 15000);
        clickItem(*m_window, findButton(*m_window, QStringLiteral("Deutsch")));
        QTRY_VERIFY(dialog->done);
        // Choosing a language closes the dialog and sets both the stored setting and the current
        // locale.
        QCOMPARE(settings.state().locale, std::optional<AppLocale>(AppLocale::de));
        QCOMPARE(m_qml.locales->currentLocale(), AppLocale::de);

        auto again = startTask(showLanguageDialog(*m_ui));
        QVERIFY(test::waitOpened(m_qml.objects.popups));
        // Now in German; "System" reads "System" there too.
        QTRY_VERIFY(findButton(*m_window, QStringLiteral("Deutsch")) &&
                    findButton(*m_window, QStringLiteral("Deutsch"))->property("checked").toBool());
        // The System label is taken from the current, now German, translations instead of being
        // hard-coded.
        QQuickItem *system = findButton(*m_window, m_qml.locales->currentTranslations()->settings().languageOptions().system());
        QVERIFY(system);
        clickItem(*m_window, system);
        QTRY_VERIFY(again->done);
        QCOMPARE(settings.state().locale, std::nullopt);
        // Choosing System removes the locale key from the preferences file rather than storing an
        // empty value.
        QVERIFY(!PreferencesStore::open(m_store->prefsPath).contains(settings::locale.key));
    }

    void imageDetailsShowTheItem()
    {
        GalleryNotifier &gallery = m_store->container->read(galleryProvider);
        // A 3x2 image, so the details sheet's size line reads "3x2" followed by the file's byte
        // count.
        QImage image(3, 2, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(gallery.galleryItemPath(QStringLiteral("shot.png"))));
        const GalleryItem item =
            gallery.addToGallery(QStringLiteral("shot.png"), DateTime::fromMillisecondsSinceEpoch(1'741'104'367'000, true));

        auto sheet = startTask(showImageDetails(*m_ui, item));
        QVERIFY(test::waitOpened(m_qml.objects.popups));
        QVERIFY(findShown(*m_window, QStringLiteral("File Info")));
        QVERIFY(findShown(*m_window, QStringLiteral("shot.png")));
        QVERIFY(findShown(*m_window, QStringLiteral("This Device")));
        // The expected byte count is read from the saved file, since the PNG encoding decides it.
        const qint64 size = QFileInfo(gallery.galleryItemPath(item)).size();
        QTRY_VERIFY(findShown(*m_window, QStringLiteral("3x2 (%1 B)").arg(size)));
        // Escape closes the details sheet as well.
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QTRY_VERIFY(sheet->done);
    }

private:
    test::QmlUiFixture m_qml;
    // Declared after m_qml, so the engine is destroyed before the fixture objects published on it.
    QQmlEngine m_engine;
    std::unique_ptr<test::StoreFixture> m_store;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QmlDialogHost> m_host;
    std::unique_ptr<UiContext> m_ui;
};

QTEST_MAIN(DialogHostTest)
#include "tst_dialog_host.moc"
