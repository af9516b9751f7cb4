// The Linux capture channel without an X server: which monitor or window a capture takes, the
// pointer, the file it writes (through a fake display with two monitors, which Xvfb cannot
// show), the refusal without a display, and the clipboard and window calls.

#include "platform/capture/CaptureCalls.h"
#include "support/AwaitTask.h"
#include "platform/capture/LinuxCaptureChannel.h"
#include "platform/capture/ScreenCapture.h"
#include "platform/capture/X11CaptureDisplay.h"
#include "platform/capture/XcbSession.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace kestrine;
using namespace kestrine::test;

namespace {

// Three distinct colours let a single pixel tell which monitor was grabbed and whether the pointer
// was drawn over it.
const QColor kLeftColour(200, 30, 30);
const QColor kRightColour(30, 30, 200);
const QColor kPointerColour(0, 255, 0);

// Two monitors side by side, each grabbed as its own flat colour; a window and a pointer that
// the test places.
struct FakeDisplay : CaptureDisplay {
    // Monitor 0 covers x 0..99 with height 50, monitor 1 covers x 100..179 with height 60; the
    // different sizes make the size of the written image show which one was taken.
    QList<QRect> screens{QRect(0, 0, 100, 50), QRect(100, 0, 80, 60)};
    std::optional<QRect> window;
    std::optional<CursorImage> pointer;
    // fakeChannel points this at the test's list, so each grab can be checked afterwards.
    QList<QPair<int, QRect>> *grabs = nullptr;

    QList<QRect> monitors() override { return screens; }
    // Records the monitor index and area, then answers an image of exactly that area in the
    // monitor's colour, so the written size equals the requested area.
    QImage grab(int index, const QRect &area) override
    {
        grabs->append({index, area});
        QImage image(area.size(), QImage::Format_RGB32);
        image.fill(index == 0 ? kLeftColour : kRightColour);
        return image;
    }
    std::optional<QRect> activeWindow() override { return window; }
    std::optional<CursorImage> cursor() override { return pointer; }
};

// A 4x4 square with its hot spot at (1, 1); position is where the hot spot sits in root
// coordinates, so the square starts one pixel up and left of it.
CursorImage squarePointer(QPoint position)
{
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(kPointerColour);
    return CursorImage{position, QPoint(1, 1), image};
}

// The same map that requestScreenCapture sends, for calls made straight on the channel.
QVariantMap captureArguments(const QString &path, bool includeCursor, int modeOrMonitor)
{
    return {{QStringLiteral("imagePath"), path},
            {QStringLiteral("includeCursor"), includeCursor},
            {QStringLiteral("modeOrMonitor"), modeOrMonitor}};
}

} // namespace

class TestCaptureChannel : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Runs on each new FakeDisplay before the channel gets it, so a test can place a window or
    // pointer.
    std::function<void(FakeDisplay &)> m_setUp;
    // Counts the displays the channel has opened; badCallsFail expects zero, so bad arguments are
    // refused before any display is made.
    int m_displaysOpened = 0;
    QList<QPair<int, QRect>> m_grabs;

    // The channel is given a factory rather than a display, and each call makes a fresh
    // FakeDisplay; the factory captures this, so the channel must not outlive the test object.
    LinuxCaptureChannel fakeChannel()
    {
        return LinuxCaptureChannel([this] {
            auto display = std::make_unique<FakeDisplay>();
            if (m_setUp)
                m_setUp(*display);
            display->grabs = &m_grabs;
            ++m_displaysOpened;
            return display;
        });
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    // Qt runs init before every test function; emptying the folder means file listings see only
    // the current test's files.
    void init()
    {
        m_setUp = nullptr;
        m_displaysOpened = 0;
        m_grabs.clear();
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    // modeOrMonitor 0 or above picks a monitor by index and -1 the active window; an index past
    // the last monitor or another negative value writes nothing.
    void capturesTheChosenArea_data()
    {
        QTest::addColumn<int>("modeOrMonitor");
        QTest::addColumn<std::optional<QRect>>("window");
        QTest::addColumn<int>("grabbedMonitor"); // -1: nothing written
        QTest::addColumn<QRect>("grabbedArea");

        const std::optional<QRect> none;
        QTest::newRow("monitor 0") << 0 << none << 0 << QRect(0, 0, 100, 50);
        QTest::newRow("monitor 1") << 1 << none << 1 << QRect(100, 0, 80, 60);
        QTest::newRow("monitor 2 of 2") << 2 << none << -1 << QRect();
        QTest::newRow("monitor -2") << -2 << none << -1 << QRect();
        QTest::newRow("window inside monitor 0")
            << -1 << std::optional<QRect>(QRect(10, 5, 30, 20)) << 0 << QRect(10, 5, 30, 20);
        // The window spans x 90..119: 10 columns on monitor 0 and 20 on monitor 1, so monitor 1 is
        // chosen and the area is cut to (100, 10, 20, 20).
        QTest::newRow("window mostly on monitor 1, cut to it")
            << -1 << std::optional<QRect>(QRect(90, 10, 30, 20)) << 1 << QRect(100, 10, 20, 20);
        // Monitor 1 ends at y 59, so the window's rows 40..79 are cut to 40..59, a height of 20.
        QTest::newRow("window past the bottom edge")
            << -1 << std::optional<QRect>(QRect(120, 40, 30, 40)) << 1 << QRect(120, 40, 30, 20);
        QTest::newRow("window off every monitor") << -1 << std::optional<QRect>(QRect(500, 500, 10, 10)) << -1
                                                  << QRect();
        QTest::newRow("no active window") << -1 << none << -1 << QRect();
    }

    void capturesTheChosenArea()
    {
        QFETCH(int, modeOrMonitor);
        QFETCH(std::optional<QRect>, window);
        QFETCH(int, grabbedMonitor);
        QFETCH(QRect, grabbedArea);
        // The lambda captures window by reference; it is only called during the await below, while
        // window still exists.
        m_setUp = [&](FakeDisplay &d) { d.window = window; };
        auto channel = fakeChannel();
        const QString file = path(QStringLiteral("shot.png"));

        const bool ok = await(requestScreenCapture(channel, file, false, modeOrMonitor));

        // A capture succeeds exactly when the row names a monitor to grab.
        QCOMPARE(ok, grabbedMonitor >= 0);
        QCOMPARE(QFileInfo::exists(file), ok);
        if (!ok) {
            // A failed capture leaves no file behind, not even a hidden temporary one.
            QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
            return;
        }
        // Exactly one grab, of the expected monitor and area.
        QCOMPARE(m_grabs, (QList<QPair<int, QRect>>{{grabbedMonitor, grabbedArea}}));
        QImage written(file, "PNG");
        QCOMPARE(written.size(), grabbedArea.size());
        // The bottom-right pixel must carry the colour of the monitor that was grabbed.
        QCOMPARE(written.pixelColor(written.width() - 1, written.height() - 1),
                 grabbedMonitor == 0 ? kLeftColour : kRightColour);
        // Success also leaves only the requested file, with no temporary beside it.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("shot.png")});
    }

    void drawsThePointerWhereItIsOnTheGrabbedMonitor()
    {
        // The pointer's hot spot (1, 1) at root (110, 10): on monitor 1 the square covers 9..12.
        m_setUp = [](FakeDisplay &d) { d.pointer = squarePointer(QPoint(110, 10)); };
        // One channel serves both captures; m_setUp places the pointer on each display it opens.
        auto channel = fakeChannel();
        for (bool includeCursor : {true, false}) {
            // The hot spot at root (110, 10) puts the square's corner at (109, 9), which on
            // monitor 1 (left edge 100) is (9, 9).
            const QString file = path(includeCursor ? QStringLiteral("with.png") : QStringLiteral("without.png"));
            QVERIFY(await(requestScreenCapture(channel, file, includeCursor, 1)));
            const QImage image(file, "PNG");
            QCOMPARE(image.pixelColor(9, 9), includeCursor ? kPointerColour : kRightColour);
            QCOMPARE(image.pixelColor(12, 12), includeCursor ? kPointerColour : kRightColour);
            // The pixels just outside the square keep the monitor's colour, so the square is drawn
            // at the right place and size.
            QCOMPARE(image.pixelColor(8, 8), kRightColour);
            QCOMPARE(image.pixelColor(13, 13), kRightColour);
        }
    }

    void capturesWithoutAPointerImage()
    {
        auto channel = fakeChannel(); // the fake display gives no pointer
        QVERIFY(await(requestScreenCapture(channel, path(QStringLiteral("a.png")), true, 0)));
        // Asking for the pointer when the display has none still gives the full 100x50 monitor.
        QCOMPARE(QImage(path(QStringLiteral("a.png")), "PNG").size(), QSize(100, 50));
    }

    void replacesTheNameTheCallerReserved_data()
    {
        QTest::addColumn<bool>("keepFile");
        QTest::newRow("kept: written beside, synced and renamed") << true;
        QTest::newRow("sent then deleted: written in place") << false;
    }

    void replacesTheNameTheCallerReserved()
    {
        QFETCH(bool, keepFile);
        const QString file = path(QStringLiteral("Screenshot.png"));
        QFile reserved(file);
        // NewOnly makes the file exist before the capture, as when the caller has reserved the
        // name.
        QVERIFY(reserved.open(QIODevice::NewOnly));
        QVERIFY(reserved.write(QByteArray(300000, 'x')) == 300000); // longer than the picture
        reserved.close();
        auto channel = fakeChannel();
        QVERIFY(await(requestScreenCapture(channel, file, false, 0, keepFile)));
        QCOMPARE(QImage(file, "PNG").size(), QSize(100, 50));
        // Whichever way the file is written, only the one name is left in the folder.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Screenshot.png")});
    }

    void aFolderThatIsMissingFailsTheCapture()
    {
        auto channel = fakeChannel();
        const QString file = path(QStringLiteral("missing/shot.png"));
        // The missing folder is not created; the capture answers false.
        QVERIFY(!await(requestScreenCapture(channel, file, false, 0)));
        QVERIFY(!QFileInfo::exists(file));
    }

    // Each row has to fail on its arguments alone: an unknown method, a missing path, or a value
    // of the wrong type.
    void badCallsFail_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantMap>("arguments");
        const QString file = QStringLiteral("/tmp/never-written.png");
        QTest::newRow("unknown method") << QStringLiteral("grabEverything") << captureArguments(file, false, 0);
        QTest::newRow("no path") << QStringLiteral("captureScreen")
                                 << QVariantMap{{QStringLiteral("includeCursor"), false},
                                                {QStringLiteral("modeOrMonitor"), 0}};
        // The text "0" is not taken as a monitor number.
        QTest::newRow("monitor as text") << QStringLiteral("captureScreen")
                                         << QVariantMap{{QStringLiteral("imagePath"), file},
                                                        {QStringLiteral("includeCursor"), false},
                                                        {QStringLiteral("modeOrMonitor"), QStringLiteral("0")}};
        QTest::newRow("transient as text") << QStringLiteral("captureScreen")
                                           << QVariantMap{{QStringLiteral("imagePath"), file},
                                                          {QStringLiteral("includeCursor"), false},
                                                          {QStringLiteral("modeOrMonitor"), 0},
                                                          {QStringLiteral("transient"), QStringLiteral("yes")}};
        QTest::newRow("copy without path") << QStringLiteral("copyImage") << QVariantMap();
    }

    void badCallsFail()
    {
        QFETCH(QString, method);
        QFETCH(QVariantMap, arguments);
        auto channel = fakeChannel();
        // Called directly because the wrappers would turn the failure into false; awaitFailure
        // needs the exception itself.
        const auto failure = awaitFailure([](LinuxCaptureChannel &c, QString m, QVariantMap a) -> QCoro::Task<> {
            co_await c.invokeMethod(m, a);
        }(channel, method, arguments));
        QVERIFY(failure);
        // No display was opened, so arguments are checked first.
        QCOMPARE(m_displaysOpened, 0);
    }

    void withoutADisplayTheCaptureFailsClearly()
    {
        // This test runs on Qt's offscreen platform; no X server is reachable either.
        const QByteArray display = qgetenv("DISPLAY");
        // With DISPLAY unset there is no X server to connect to; the old value is put back at the
        // end only if it was set.
        qunsetenv("DISPLAY");
        X11CaptureDisplay x11;
        try {
            // monitors() must throw a CaptureError whose text mentions X11.
            x11.monitors();
            QFAIL("monitors() answered without an X11 display");
        } catch (const CaptureError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(QLatin1String("X11")), e.what());
        }
        try {
            // Constructing the session alone must already throw.
            XcbSession session;
            QFAIL("connected without a display");
        } catch (const CaptureError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Could not connect to the X11 display"));
        }
        // The pointer lookup answers no image instead of throwing.
        QVERIFY(!x11.cursor());

        // The default channel uses the real X11 display, so both monitor and window captures
        // answer false and no file appears.
        LinuxCaptureChannel channel; // the real X11 display
        const QString file = path(QStringLiteral("none.png"));
        QVERIFY(!await(requestScreenCapture(channel, file, true, 0)));
        QVERIFY(!await(requestScreenCapture(channel, file, false, -1)));
        QVERIFY(!QFileInfo::exists(file));
        if (!display.isNull())
            qputenv("DISPLAY", display);
    }

    // copyImage must put the file's own PNG bytes on the clipboard as image/png, along with the
    // file's URL and an image Qt can decode.
    void copyImageRoundTripsThroughTheClipboard()
    {
        QImage picture(7, 5, QImage::Format_RGB32);
        picture.fill(kLeftColour);
        picture.setPixelColor(3, 2, kRightColour);
        const QString file = path(QStringLiteral("copied.png"));
        QVERIFY(picture.save(file, "PNG"));
        QFile source(file);
        QVERIFY(source.open(QIODevice::ReadOnly));
        // The exact bytes are kept to compare with the clipboard's image/png data.
        const QByteArray bytes = source.readAll();

        LinuxCaptureChannel channel;
        QVERIFY(await(copyImage(channel, file)));

        const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
        QVERIFY(mime);
        QCOMPARE(mime->data(QStringLiteral("image/png")), bytes);
        QCOMPARE(mime->urls(), QList<QUrl>{QUrl::fromLocalFile(file)});
        const QImage pasted = QGuiApplication::clipboard()->image();
        QCOMPARE(pasted.size(), picture.size());
        // The single differently coloured pixel shows the pixels themselves survived, not just the
        // size.
        QCOMPARE(pasted.pixelColor(3, 2), kRightColour);
    }

    // Text saved under a .png name and a file that does not exist must both answer false and leave
    // the earlier clipboard text untouched.
    void copyImageRefusesWhatIsNoImage()
    {
        QFile text(path(QStringLiteral("notes.png")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
        text.close();
        LinuxCaptureChannel channel;
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QVERIFY(!await(copyImage(channel, text.fileName())));
        QVERIFY(!await(copyImage(channel, path(QStringLiteral("absent.png")))));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }

    void centerWindowCentresOnThePrimaryDisplay()
    {
        QWindow window;
        window.resize(200, 100);
        LinuxCaptureChannel channel;
        // Before setMainWindow, centerWindow answers false.
        QVERIFY(!await([](LinuxCaptureChannel &c) -> QCoro::Task<bool> {
            co_return (co_await c.invokeMethod(QStringLiteral("centerWindow"))).toBool();
        }(channel))); // no main window yet
        channel.setMainWindow(&window);
        // awaitFailure is used only to run the call to its end; its result is not needed.
        awaitFailure(centerWindow(channel));
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // The screen must be larger than the window so both offsets are positive; for a 1024x768
        // area at (0, 0) the frame goes to (412, 334).
        QVERIFY(available.width() > 200 && available.height() > 100);
        QCOMPARE(window.framePosition(), available.topLeft() + QPoint((available.width() - 200) / 2,
                                                                     (available.height() - 100) / 2));
    }
};

// QTEST_MAIN creates a GUI application, which the clipboard and primaryScreen need, unlike the
// GUI-less mains of the other files.
QTEST_MAIN(TestCaptureChannel)
#include "tst_capture_channel.moc"
