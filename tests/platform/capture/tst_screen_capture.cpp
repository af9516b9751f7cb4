// Screen capture against a real X server: a private Xvfb (tests/support/xvfb.sh), on Qt's xcb
// platform, showing windows of known colours.

#include "platform/capture/CaptureCalls.h"
#include "support/AwaitTask.h"
#include "platform/capture/LinuxCaptureChannel.h"
#include "platform/capture/XcbSession.h"
#include "support/PatternWindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

using namespace kestrine;
using namespace kestrine::test;

namespace {

// The pattern windows' colours. Grabbed pixels are compared exactly against these values, so they
// must differ from each other and from what lies around the window.
const QColor kLeft(220, 40, 40);
const QColor kRight(40, 40, 220);
const QColor kOther(40, 200, 40);

// only_if_exists is 0, so the atom is created when missing. A failed request yields XCB_ATOM_NONE,
// and freeing a null reply does nothing.
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    auto *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return result;
}

} // namespace

class TestScreenCapture : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // One channel and one 300x200 window are shared by every slot. Slots run in declaration order
    // and reuse the window's position.
    LinuxCaptureChannel m_channel;
    PatternWindow m_window{kLeft, kRight};

    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    // The xcb platform is required because the capture and the XcbSession checks talk to the X
    // server directly.
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        showAt(m_window, QRect(100, 120, 300, 200));
    }

    void monitorZeroIsTheWholeScreen()
    {
        const QString file = path(QStringLiteral("monitor0.png"));
        // The arguments are the channel, the file, whether to draw the pointer, and the monitor
        // index. Index 0 is expected to be the whole primary screen.
        QVERIFY(await(requestScreenCapture(m_channel, file, false, 0)));
        const QImage image(file, "PNG");
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), QGuiApplication::primaryScreen()->size());
        QCOMPARE(image.size(), QSize(1920, 1080)); // the screen tests/support/xvfb.sh starts
        // A monitor-0 image starts at the screen's origin, so global coordinates are image
        // coordinates. (10,10) and (290,190) lie inside the 300x200 window, and (-5,-5) lies just
        // outside its top-left corner.
        const QPoint origin = m_window.mapToGlobal(QPoint(0, 0));
        QCOMPARE(image.pixelColor(origin + QPoint(10, 10)), kLeft);
        QCOMPARE(image.pixelColor(origin + QPoint(290, 190)), kRight);
        QVERIFY(image.pixelColor(origin + QPoint(-5, -5)) != kLeft);
    }

    void aMonitorOutOfRangeWritesNothing()
    {
        const QString file = path(QStringLiteral("monitor-n.png"));
        // Valid indices run from 0 to count-1, so count is the first out-of-range index. With one
        // screen, that is index 1.
        const int count = int(QGuiApplication::screens().size());
        QVERIFY(!await(requestScreenCapture(m_channel, file, false, count)));
        QVERIFY(!QFileInfo::exists(file));
    }

    void windowModeTakesTheFocusedWindow()
    {
        // Bare Xvfb has no window manager, so no _NET_ACTIVE_WINDOW: the input focus decides.
        m_window.requestActivate();
        // Waiting for activation makes sure the X input focus is on the window before the capture
        // reads it. Index -1 then selects window mode.
        QVERIFY(QTest::qWaitForWindowActive(&m_window));
        const QString file = path(QStringLiteral("window.png"));
        QVERIFY(await(requestScreenCapture(m_channel, file, false, -1)));
        const QImage image(file, "PNG");
        // The image is exactly the window's size, so the pixel coordinates below are window-local.
        QCOMPARE(image.size(), QSize(300, 200));
        QCOMPARE(image.pixelColor(5, 5), kLeft);
        QCOMPARE(image.pixelColor(295, 195), kRight);
    }

    void windowModeFollowsNetActiveWindow()
    {
        PatternWindow other(kOther, kOther);
        showAt(other, QRect(700, 500, 120, 80));
        m_window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&m_window)); // the focus stays elsewhere

        XcbSession x;
        // With no _NET_ACTIVE_WINDOW set, the session reports the focused window's global
        // rectangle.
        QCOMPARE(x.activeWindow(), QRect(m_window.mapToGlobal(QPoint(0, 0)), QSize(300, 200)));
        xcb_connection_t *c = x.connection();
        const xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
        const quint32 id = quint32(other.winId());
        // Replaces the root's _NET_ACTIVE_WINDOW with one 32-bit window id. From then on it
        // outranks the input focus that still sits on m_window.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, x.root(), active, XCB_ATOM_WINDOW, 32, 1, &id);
        xcb_flush(c);
        QCOMPARE(x.activeWindow(), QRect(other.mapToGlobal(QPoint(0, 0)), QSize(120, 80)));

        const QString file = path(QStringLiteral("active.png"));
        const bool ok = await(requestScreenCapture(m_channel, file, false, -1));
        // The property is deleted before ok is checked, so a failed capture cannot leave it set
        // for later window-mode captures.
        xcb_delete_property(c, x.root(), active);
        xcb_flush(c);
        QVERIFY(ok);
        const QImage image(file, "PNG");
        QCOMPARE(image.size(), QSize(120, 80));
        QCOMPARE(image.pixelColor(60, 40), kOther);
    }

    void thePointerIsDrawnOnlyWhenAsked()
    {
        XcbSession x;
        const QPoint at = m_window.mapToGlobal(QPoint(40, 40));
        // Moves the pointer to window-local (40,40) in root coordinates. The int16_t casts hold
        // for any point on the 1920x1080 screen.
        xcb_warp_pointer(x.connection(), XCB_NONE, x.root(), 0, 0, 0, 0, int16_t(at.x()), int16_t(at.y()));
        xcb_flush(x.connection());
        const std::optional<CursorImage> pointer = x.cursor();
        QVERIFY(pointer);
        QCOMPARE(pointer->position, at);
        QVERIFY(!pointer->image.isNull());

        const QString with = path(QStringLiteral("with.png"));
        const QString without = path(QStringLiteral("without.png"));
        QVERIFY(await(requestScreenCapture(m_channel, with, true, 0)));
        QVERIFY(await(requestScreenCapture(m_channel, without, false, 0)));
        QImage a = QImage(with, "PNG").convertToFormat(QImage::Format_RGB32);
        QImage b = QImage(without, "PNG").convertToFormat(QImage::Format_RGB32);
        // The cursor image is placed so that its hotspot sits on the pointer. For example, with
        // the pointer at (140,160), a hotspot of (1,1) and a 16x16 image, it covers (139,159) to
        // (154,174).
        const QRect drawn(at - pointer->hotspot, pointer->image.size());
        QVERIFY2(a.copy(drawn) != b.copy(drawn), "the pointer's area is the same with and without it");
        // Outside the pointer's area the two grabs agree.
        QPainter(&a).fillRect(drawn, Qt::black);
        // Blacking out the same rectangle in both images leaves only the rest to compare, so the
        // whole-image QCOMPARE checks everything outside the pointer.
        QPainter(&b).fillRect(drawn, Qt::black);
        QCOMPARE(a, b);
    }
};

QTEST_MAIN(TestScreenCapture)
#include "tst_screen_capture.moc"
