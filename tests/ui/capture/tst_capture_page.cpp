/*
 * Drives the capture page model against a fake desktop, recording viewer hooks and a scripted
 * screen grab, all swapped into the fixture's container before each test builds a fresh page.
 * Capturing this device is expected to hide the window, wait the shortened hide delay, grab, store
 * the picture in the gallery and bring the window back, then open the viewer or show a snackbar.
 * Other tests cover a throw inside that flow, the page being destroyed mid-capture, the stored
 * capture mode, device cards built from favourites and nearby devices, and the coalescing of
 * transfer progress into card updates.
 */
#include "ui/capture/CapturePageModel.h"

#include "support/AwaitTask.h"
#include "support/FakeDesktopIntegration.h"
#include "support/ScriptedHooks.h"
#include "support/UiFixture.h"

#include "ui/common/KeyedListModel.h"

#include "network/capture/ScreenCaptureCall.h"
#include "network/discovery/NearbyDevices.h"
#include "network/transfers/TransferProgress.h"

#include "core/devices/FavoritesStore.h"
#include "core/gallery/GalleryStore.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

using namespace kestrine;

namespace {

// Records the viewer's opening (the viewer itself is another screen's).
class ViewerHooks : public test::ScriptedHooks {
public:
    // One recorded viewer request: the list passed in, the index of the picture to show and the
    // tag of the screen that asked.
    struct Opened {
        GalleryItems items;
        int index;
        QString tag;
    };
    // Requests in call order; an empty list means no viewer was asked for.
    QList<Opened> viewers;
    void openImageViewer(const GalleryItems &items, int index, const QString &sourceTag) override
    {
        viewers.append({items, index, sourceTag});
    }
};

// Encodes a 32x24 solid image as PNG; the success rows decode the saved file and check that size,
// which proves the grab wrote these bytes.
QByteArray png()
{
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class CapturePageTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // A new fixture for every test and data row, so gallery, settings, snackbars and recorded
        // calls start empty.
        m_ui = std::make_unique<test::UiFixture>();
        Container &c = m_ui->container;
        m_desktop = std::make_shared<test::FakeDesktopIntegration>();
        c.overrideWith<DesktopIntegration>(desktopIntegrationProvider, m_desktop);
        m_hooks = std::make_shared<ViewerHooks>();
        c.overrideWith<NetworkUiHooks>(networkUiHooksProvider, m_hooks);
        // Copies the container's current timings so only the hide delay changes; 20 ms keeps the
        // QTRY waits short but still leaves a span in which capturingThisDevice is true.
        auto timings = std::make_shared<Timings>(c.read(timingsProvider));
        timings->windowHideDelay = std::chrono::milliseconds(20);
        c.overrideWith(timingsProvider, timings);
        auto call = std::make_shared<ScreenCaptureCall>();
        // Scripted grab. The int is the monitor index, or -1 for the foreground window as
        // windowModeIsStoredAndUsed expects, and each call is recorded.
        call->capture = [this](QString path, bool, int modeOrMonitor, bool) -> QCoro::Task<bool> {
            // The window is away while the screen is grabbed.
            m_windowVisibleDuringGrab = m_desktop->windowVisible;
            m_grabbedMonitors << modeOrMonitor;
            // The throwing case leaves the flow before any file is opened here.
            if (m_grab == QLatin1String("throw"))
                throw std::runtime_error("the display went away");
            QFile file(path);
            if (m_grab == QLatin1String("fail")) {
                // The failing case leaves an empty file at the reserved path, so the test can
                // check the page removes it.
                file.open(QIODevice::WriteOnly); // a half-written file is left behind
                co_return false;
            }
            // Succeeds only if the file opens and at least one byte of the PNG is written.
            co_return file.open(QIODevice::WriteOnly) && file.write(png()) > 0;
        };
        c.overrideWith(screenCaptureProvider, call);
        m_grab = QStringLiteral("ok");
        m_grabbedMonitors.clear();
        // Built after every override is in the container.
        m_page = std::make_unique<CapturePageModel>(m_ui->ui);
    }

    void cleanup()
    {
        // The page goes first, since it was built from the fixture's ui.
        m_page.reset();
        m_ui.reset();
    }

    // Columns: the grab outcome, the preview setting, and whether the window was on screen before
    // the tap.
    void thisDeviceCapture_data()
    {
        QTest::addColumn<QString>("grab");
        QTest::addColumn<bool>("preview");
        QTest::addColumn<bool>("windowShownBefore");
        QTest::newRow("preview on: the viewer") << "ok" << true << true;
        QTest::newRow("preview off: the snackbar") << "ok" << false << true;
        QTest::newRow("window in the tray stays there") << "ok" << false << false;
        QTest::newRow("grab fails") << "fail" << false << true;
        QTest::newRow("grab throws") << "throw" << true << true;
    }

    void thisDeviceCapture()
    {
        QFETCH(QString, grab);
        QFETCH(bool, preview);
        QFETCH(bool, windowShownBefore);
        m_grab = grab;
        m_desktop->windowVisible = windowShownBefore;
        m_ui->container.read(settingsProvider).setPreviewCaptures(preview);

        m_page->captureThisDevice();
        // Only a visible window makes the page wait for the hide delay, so only then is the busy
        // state observable and a second tap testable.
        if (windowShownBefore) {
            QVERIFY(m_page->capturingThisDevice()); // waiting for the window to leave the screen
            m_page->captureThisDevice(); // a second tap meanwhile does nothing
        }
        // Polls until the hide delay, the grab and the restore have all run.
        QTRY_VERIFY(!m_page->capturingThisDevice());

        // Exactly one grab, at monitor 0, also proves the second tap during the wait started
        // nothing.
        QCOMPARE(m_grabbedMonitors, QList<int>{0});
        QCOMPARE(m_windowVisibleDuringGrab, false);
        QCOMPARE(m_desktop->windowVisible, windowShownBefore);
        // A window that was in the tray is neither hidden nor shown and stays hidden afterwards.
        QCOMPARE(m_desktop->calls, windowShownBefore ? (QStringList{QStringLiteral("hideWindow"), QStringLiteral("showAndFocusWindow")}) : QStringList{});

        const GalleryItems items = m_ui->container.read(galleryProvider).state();
        const QStringList files = QDir(galleryDir()).entryList(QDir::Files);
        // Both the failing and the throwing grab must leave no gallery item, no file, an error
        // snackbar and no viewer.
        if (grab != QLatin1String("ok")) {
            QVERIFY(items.isEmpty());
            QCOMPARE(files, QStringList{}); // the reserved file went too
            QCOMPARE(m_ui->snackbars.text(), QStringLiteral("This Device: Screen capture failed"));
            QVERIFY(m_ui->snackbars.isError());
            QVERIFY(m_hooks->viewers.isEmpty());
            return;
        }
        QCOMPARE(items.size(), 1);
        // No fingerprint: the item comes from this device rather than a remote one.
        QCOMPARE(items.first().fingerprint, std::optional<QString>());
        QCOMPARE(files, QStringList{items.first().fileName});
        QVERIFY(files.first().startsWith(QStringLiteral("Screenshot_")));
        QCOMPARE(QImage(QDir(galleryDir()).filePath(files.first())).size(), QSize(32, 24));
        // With preview on the viewer gets the new item at index 0; with it off the snackbar offers
        // an Open action instead.
        if (preview) {
            QCOMPARE(m_hooks->viewers.size(), 1);
            QCOMPARE(m_hooks->viewers.first().index, 0);
            QCOMPARE(m_hooks->viewers.first().tag, QStringLiteral("this_device"));
            QCOMPARE(m_hooks->viewers.first().items.first().id, items.first().id);
        } else {
            QVERIFY(m_hooks->viewers.isEmpty());
            QCOMPARE(m_ui->snackbars.text(), QStringLiteral("Screenshot added to Gallery"));
            QCOMPARE(m_ui->snackbars.actionLabel(), QStringLiteral("Open"));
        }
    }

    // A throw out of the flow (here: hiding the window) still brings the window back, and the card
    // takes taps again.
    void aThrowBringsTheWindowBackAndFreesTheCard()
    {
        // Hiding throws before anything is grabbed.
        struct Throwing : test::FakeDesktopIntegration {
            void hideWindow() override { throw std::runtime_error("no window to hide"); }
        };
        auto desktop = std::make_shared<Throwing>();
        // Swapped in after the page exists; the checks on desktop->calls rely on the page fetching
        // the integration when it captures.
        m_ui->container.overrideWith<DesktopIntegration>(desktopIntegrationProvider, desktop);
        m_page->captureThisDevice();
        QTRY_VERIFY(!m_page->capturingThisDevice());
        // Only the restore reached the fake; the throwing hide is not recorded, and no grab
        // happened.
        QCOMPARE(desktop->calls, QStringList{QStringLiteral("showAndFocusWindow")});
        QVERIFY(m_grabbedMonitors.isEmpty());
        m_page->captureThisDevice();
        // A second tap reaching the fake again shows the busy state was cleared after the throw.
        QTRY_COMPARE(desktop->calls.size(), 2);
    }

    // The page went while the window was away: the window still comes back, the picture is kept,
    // nothing is shown.
    void pageGoneMeanwhile()
    {
        m_page->captureThisDevice();
        // Destroyed while the hide delay is still running.
        m_page.reset();
        QTRY_COMPARE(m_desktop->calls, (QStringList{QStringLiteral("hideWindow"), QStringLiteral("showAndFocusWindow")}));
        QTRY_COMPARE(m_ui->container.read(galleryProvider).state().size(), 1);
        // 50 ms is well past the 20 ms hide delay, giving a late viewer or snackbar time to appear
        // if the flow still tried to show one.
        QTest::qWait(50);
        QVERIFY(m_hooks->viewers.isEmpty());
        QVERIFY(m_ui->snackbars.text().isEmpty());
    }

    // Window mode grabs the foreground window (-1); the mode is the process's and is stored.
    void windowModeIsStoredAndUsed()
    {
        // Mode 1 is window mode.
        m_page->selectCaptureMode(1);
        QCOMPARE(m_page->captureMode(), 1);
        QCOMPARE(m_ui->container.read(settingsProvider).state().captureMode, 1);
        // A second model over the same ui must read the mode back from settings.
        CapturePageModel rebuilt(m_ui->ui);
        QCOMPARE(rebuilt.captureMode(), 1);
        m_page->captureThisDevice();
        QTRY_VERIFY(!m_page->capturingThisDevice());
        QCOMPARE(m_grabbedMonitors, QList<int>{-1});
    }

    // Paired devices first as cards with their names; unpaired ones marked; the card list follows
    // without resets.
    void cardsFollowTheDevices()
    {
        // A favourite with a pair id counts as paired; its edited alias, markup included, is
        // expected as the card label verbatim, over the stored alias and the advertised name "b".
        FavoriteDevice record;
        record.fingerprint = test::fingerprintOf(2);
        record.alias = QStringLiteral("Stored");
        record.editedAlias = QStringLiteral("Desk <b>2</b>");
        record.ip = QStringLiteral("10.0.0.2");
        record.pairId = QStringLiteral("p");
        test::await(m_ui->container.read(favoritesProvider).dispatch(AddFavoriteDeviceAction(record)));
        // The spy starts after the favourite is stored, so it counts resets only while devices
        // arrive.
        QSignalSpy resets(&m_page->shownList(), &QAbstractItemModel::modelReset);
        auto &nearby = m_ui->container.read(nearbyDevicesProvider);
        nearby.registerDevice(test::device(QStringLiteral("10.0.0.2"), test::fingerprintOf(2), QStringLiteral("b")));
        // Fingerprint 3 is no favourite, so its card is labelled with its name plus " *".
        nearby.registerDevice(test::device(QStringLiteral("10.0.0.3"), test::fingerprintOf(3), QStringLiteral("c")));
        QStringList labels;
        for (const QVariantMap &row : m_page->shownList().rows())
            labels << row.value(QStringLiteral("label")).toString();
        QVERIFY2(labels.contains(QStringLiteral("Desk <b>2</b>")), qPrintable(labels.join(u',')));
        QVERIFY2(labels.contains(QStringLiteral("c *")), qPrintable(labels.join(u',')));
        QCOMPARE(resets.size(), 0);
    }

    // Progress comes many times a second; the cards follow at most every 100 ms (trailing edge).
    void progressIsCoalesced()
    {
        QSignalSpy published(m_page.get(), &CapturePageModel::devicesChanged);
        auto &progress = m_ui->container.read(progressProvider);
        for (int i = 0; i < 50; ++i)
            progress.setFileProgress(QStringLiteral("s"), QStringLiteral("f"), i / 50.0);
        // Nothing is published synchronously; the single publish comes later on the trailing edge,
        // and 250 ms of quiet brings no further one.
        QCOMPARE(published.size(), 0);
        QTRY_COMPARE(published.size(), 1);
        QTest::qWait(250);
        QCOMPARE(published.size(), 1);
    }

private:
    // The folder the page saves captures into; the tests list its files.
    QString galleryDir() const { return m_ui->container.read(settingsProvider).state().galleryPath; }

    std::unique_ptr<test::UiFixture> m_ui;
    std::shared_ptr<test::FakeDesktopIntegration> m_desktop;
    std::shared_ptr<ViewerHooks> m_hooks;
    // Held by pointer so a test can destroy the page mid-flow.
    std::unique_ptr<CapturePageModel> m_page;
    QString m_grab;
    QList<int> m_grabbedMonitors;
    // Window visibility as the last grab saw it.
    bool m_windowVisibleDuringGrab = true;
};

QTEST_MAIN(CapturePageTest)
#include "tst_capture_page.moc"
