// Runs once per screen layout (an offscreen configuration file, named by KESTRINE_TEST_LAYOUT):
// the window opens where it was saved only while a display of that layout holds the position.
#include "app/DesktopShell.h"

#include "i18n/LocaleSettings.h"

#include "support/StoreTestSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

using namespace kestrine;
using kestrine::test::StoreFixture;

namespace {
// One offscreen screen layout: the screen geometries it must show and the placement cases to check
// on it.
struct Layout {
    QList<QRect> screens;
    // A saved geometry and where the window must open with it.
    struct Case {
        const char *name;
        std::optional<QPoint> savedPosition;
        std::optional<QSize> savedSize;
        QPoint framePosition;
        QSize size;
    };
    QList<Case> cases;
};

// The saved size used by every case that has one.
const QSize saved(700, 600);

Layout layoutNamed(const QByteArray &name)
{
    // The default size centred on a 1920×1040 primary display.
    const QPoint centred(500, 166);
    // The centring follows from the numbers: (1920 − 920) / 2 = 500 and (1040 − 708) / 2 = 166.
    const QSize fallback(920, 708);
    // With two displays a position on either one is kept. A y of 900 lies below the 720-high
    // second display and x 5000 lies right of both, so those cases fall back to the default size,
    // centred.
    if (name == "two")
        return {{QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 720)},
                {{"on the second display", QPoint(2000, 100), saved, QPoint(2000, 100), saved},
                 {"on the primary display", QPoint(40, 30), saved, QPoint(40, 30), saved},
                 {"below the second display", QPoint(2000, 900), saved, centred, fallback},
                 {"first start", std::nullopt, std::nullopt, centred, fallback},
                 {"far right", QPoint(5000, 100), saved, centred, fallback}}};
    // With one display, positions on the lost second display or left of the primary are dropped. A
    // size alone falls back to the default, while a position alone keeps its place with the
    // default size.
    if (name == "one")
        return {{QRect(0, 0, 1920, 1040)},
                {{"the second display is gone", QPoint(2000, 100), saved, centred, fallback},
                 {"left of the primary display", QPoint(-100, 50), saved, centred, fallback},
                 {"size without position", std::nullopt, saved, centred, fallback},
                 {"position without size", QPoint(40, 30), std::nullopt, QPoint(40, 30), fallback}}};
    // The default 920 width is cut to the display's 800, while the height stops at the 500
    // minimum, more than the display's 450, and the window opens at the top left.
    if (name == "small")
        return {{QRect(0, 0, 800, 450)}, {{"first start, taller than the work area: the title bar stays on it", std::nullopt, std::nullopt, QPoint(0, 0),
                  QSize(800, 500)}}};
    // An unknown name gives no cases, which initTestCase turns into a failure.
    return {};
}
} // namespace

class TestWindowPlacement : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        const Layout layout = layoutNamed(qgetenv("KESTRINE_TEST_LAYOUT"));
        QVERIFY2(!layout.cases.isEmpty(), "KESTRINE_TEST_LAYOUT names no layout");
        QList<QRect> screens;
        for (const QScreen *screen : QGuiApplication::screens())
            screens << screen->geometry();
        // The real screens must match the layout, so a wrong configuration file fails once here
        // rather than in every case.
        QCOMPARE(screens, layout.screens);
    }

    void opensWhereSaved_data()
    {
        QTest::addColumn<std::optional<QPoint>>("savedPosition");
        QTest::addColumn<std::optional<QSize>>("savedSize");
        QTest::addColumn<QPoint>("framePosition");
        QTest::addColumn<QSize>("size");
        // The rows come from the same environment variable, read again here for the data function.
        for (const Layout::Case &c : layoutNamed(qgetenv("KESTRINE_TEST_LAYOUT")).cases)
            QTest::newRow(c.name) << c.savedPosition << c.savedSize << c.framePosition << c.size;
    }
    void opensWhereSaved()
    {
        QFETCH(std::optional<QPoint>, savedPosition);
        QFETCH(std::optional<QSize>, savedSize);
        QFETCH(QPoint, framePosition);
        QFETCH(QSize, size);
        StoreFixture store;
        PreferencesStore &prefs = store.persistence->store();
        // Only the saved parts are written, so a missing position or size stays absent from the
        // store.
        if (savedPosition) {
            prefs.setDouble(prefkeys::windowPosX, savedPosition->x());
            prefs.setDouble(prefkeys::windowPosY, savedPosition->y());
        }
        if (savedSize) {
            prefs.setDouble(prefkeys::windowWidth, savedSize->width());
            prefs.setDouble(prefkeys::windowHeight, savedSize->height());
        }
        LocaleSettings locale;
        DesktopShell::Environment env;
        env.exit = [](int) {};
        // No tray, so placement is tested without tray handling.
        env.trayAvailable = [] { return false; };
        QTemporaryDir config;
        env.autostartFolder = config.path();
        DesktopShell shell(locale, env);
        QWindow window;
        shell.initWindow(&window, *store.persistence);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The minimum size is 400×500 in every case, whatever was saved.
        QCOMPARE(window.minimumSize(), QSize(400, 500));
        QCOMPARE(window.size(), size);
        QCOMPARE(window.framePosition(), framePosition);
    }
};

QTEST_MAIN(TestWindowPlacement)
#include "tst_window_placement.moc"
