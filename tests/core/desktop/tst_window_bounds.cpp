/*
 * Tests the window-geometry rules: the default size taken from a work area, whether a saved
 * top-left point lies on one of the given display rectangles, how initialWindowPlacement combines
 * saved geometry with both, and which preference keys WindowBoundsStore writes on move, resize and
 * close. Display layouts are plain rectangle lists defined below. StoreFixture supplies the
 * persistence and the preferences file, each save test reopens that file to see what was written,
 * and with a WritesFail alive a save is expected to throw.
 */
#include "core/desktop/WindowBounds.h"

#include "support/StoreTestSupport.h"

#include <QTest>

using namespace kestrine;
using kestrine::test::StoreFixture;
using kestrine::test::WritesFail;

// Registers std::optional<QPointF> with the meta-type system, which QTest::addColumn and QFETCH
// need for every column type.
Q_DECLARE_METATYPE(std::optional<QPointF>)

namespace {
const QRectF primary(0, 0, 1920, 1080);
// A smaller display right of the primary one, top edges aligned: below it is nothing.
const QList<QRectF> sideBySide{primary, QRectF(1920, 0, 1280, 720)};
// The primary display stands right of a second one (X11 puts the second at 0,0 then).
const QList<QRectF> leftOfPrimary{QRectF(0, 0, 1280, 1024), QRectF(1280, 0, 1920, 1080)};
// The second display sits directly below the primary, so a y past 1080 is still on a display.
const QList<QRectF> stacked{primary, QRectF(0, 1080, 1920, 1080)};
} // namespace

class TestWindowBounds : public QObject {
    Q_OBJECT
private slots:
    // The rows show each side capped at 920 by 708 and raised to at least 400 by 500, with the
    // minimum winning over a small work area: 800 by 450 keeps its width of 800 and lifts its
    // height from 450 to 500.
    void defaultSize_data()
    {
        QTest::addColumn<QSizeF>("workArea");
        QTest::addColumn<QSizeF>("expected");
        QTest::newRow("full HD work area") << QSizeF(1920, 1040) << QSizeF(920, 708);
        QTest::newRow("wide but low") << QSizeF(800, 450) << QSizeF(800, 500);
        QTest::newRow("below both minimums") << QSizeF(320, 240) << QSizeF(400, 500);
        QTest::newRow("between minimum and bound") << QSizeF(640, 600) << QSizeF(640, 600);
        QTest::newRow("exactly the bound") << QSizeF(920, 708) << QSizeF(920, 708);
    }
    void defaultSize()
    {
        QFETCH(QSizeF, workArea);
        QFETCH(QSizeF, expected);
        QCOMPARE(defaultWindowSize(workArea), expected);
    }

    // Rectangles are half-open, so the left and top edges count and the right and bottom edges do
    // not, and each display is tested on its own rather than through their bounding box.
    void onDisplays_data()
    {
        QTest::addColumn<QList<QRectF>>("displays");
        QTest::addColumn<std::optional<QPointF>>("position");
        QTest::addColumn<bool>("expected");
        QTest::newRow("no position") << QList<QRectF>{primary} << std::optional<QPointF>{} << false;
        QTest::newRow("origin") << QList<QRectF>{primary} << std::optional<QPointF>(QPointF(0, 0)) << true;
        QTest::newRow("inside") << QList<QRectF>{primary} << std::optional<QPointF>(QPointF(500, 300)) << true;
        QTest::newRow("right edge belongs to nobody")
            << QList<QRectF>{primary} << std::optional<QPointF>(QPointF(1920, 10)) << false;
        QTest::newRow("bottom edge belongs to nobody")
            << QList<QRectF>{primary} << std::optional<QPointF>(QPointF(10, 1080)) << false;
        QTest::newRow("negative x") << QList<QRectF>{primary} << std::optional<QPointF>(QPointF(-100, 50)) << false;
        QTest::newRow("negative y") << QList<QRectF>{primary} << std::optional<QPointF>(QPointF(50, -1)) << false;
        QTest::newRow("no displays") << QList<QRectF>{} << std::optional<QPointF>(QPointF(0, 0)) << false;
        QTest::newRow("on the second display") << sideBySide << std::optional<QPointF>(QPointF(2000, 100)) << true;
        // Summed widths and the tallest height would call this visible: it lies under the short display.
        QTest::newRow("below the short display") << sideBySide << std::optional<QPointF>(QPointF(2000, 900)) << false;
        // x 5000 lies past the side display's right edge at 1920 + 1280 = 3200.
        QTest::newRow("beyond every display") << sideBySide << std::optional<QPointF>(QPointF(5000, 100)) << false;
        QTest::newRow("left display, low") << leftOfPrimary << std::optional<QPointF>(QPointF(100, 1000)) << true;
        // The left display is only 1024 high, so y 1050 is off it even though the primary beside
        // it reaches 1080.
        QTest::newRow("under the left display") << leftOfPrimary << std::optional<QPointF>(QPointF(100, 1050)) << false;
        QTest::newRow("lower display of a stack") << stacked << std::optional<QPointF>(QPointF(100, 1500)) << true;
    }
    void onDisplays()
    {
        QFETCH(QList<QRectF>, displays);
        QFETCH(std::optional<QPointF>, position);
        QFETCH(bool, expected);
        QCOMPARE(isOnDisplays(position, displays), expected);
    }

    // Saved size and position are kept only together with a position that lies on a display; a
    // position alone is kept with the fallback size, and a size without an accepted position is
    // dropped.
    void initialPlacement_data()
    {
        QTest::addColumn<std::optional<QSizeF>>("savedSize");
        QTest::addColumn<std::optional<QPointF>>("savedPosition");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<std::optional<QPointF>>("position");
        // Equals defaultWindowSize of the 1920 by 1040 work area that initialPlacement passes in,
        // per the full HD row of defaultSize_data.
        const QSizeF fallback(920, 708);
        QTest::newRow("first start") << std::optional<QSizeF>{} << std::optional<QPointF>{} << fallback
                                     << std::optional<QPointF>{};
        QTest::newRow("saved on a display") << std::optional<QSizeF>(QSizeF(700, 600))
                                            << std::optional<QPointF>(QPointF(2000, 100)) << QSizeF(700, 600)
                                            << std::optional<QPointF>(QPointF(2000, 100));
        QTest::newRow("position without size") << std::optional<QSizeF>{} << std::optional<QPointF>(QPointF(10, 10))
                                               << fallback << std::optional<QPointF>(QPointF(10, 10));
        QTest::newRow("size without position") << std::optional<QSizeF>(QSizeF(700, 600)) << std::optional<QPointF>{}
                                               << fallback << std::optional<QPointF>{};
        // -100 lies left of every display in sideBySide, so both saved values are dropped.
        QTest::newRow("left of the primary display") << std::optional<QSizeF>(QSizeF(700, 600))
                                                     << std::optional<QPointF>(QPointF(-100, 50)) << fallback
                                                     << std::optional<QPointF>{};
        QTest::newRow("a display that is gone") << std::optional<QSizeF>(QSizeF(700, 600))
                                                << std::optional<QPointF>(QPointF(5000, 100)) << fallback
                                                << std::optional<QPointF>{};
    }
    void initialPlacement()
    {
        QFETCH(std::optional<QSizeF>, savedSize);
        QFETCH(std::optional<QPointF>, savedPosition);
        QFETCH(QSizeF, size);
        QFETCH(std::optional<QPointF>, position);
        const PersistenceService::WindowGeometry saved{savedSize, savedPosition};
        QCOMPARE(initialWindowPlacement(saved, QSizeF(1920, 1040), sideBySide), (WindowPlacement{size, position}));
    }

    // Moving saves the position only on the displays; resizing always saves the size; closing
    // saves all four only on the displays.
    void saveRules_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QPointF>("position");
        QTest::addColumn<QStringList>("written");
        // These are the keys each operation is expected to write; every key not listed must be
        // absent after the save.
        const QStringList position{prefkeys::windowPosX, prefkeys::windowPosY};
        const QStringList size{prefkeys::windowHeight, prefkeys::windowWidth};
        QTest::newRow("move on a display") << "move" << QPointF(2000, 10) << position;
        // (2000, 900) lies under the shorter side display, so the move writes nothing.
        QTest::newRow("move off the displays") << "move" << QPointF(2000, 900) << QStringList{};
        QTest::newRow("resize off the displays") << "resize" << QPointF(2000, 900) << size;
        QTest::newRow("close on a display") << "close" << QPointF(10, 10) << position + size;
        QTest::newRow("close off the displays") << "close" << QPointF(-5, 10) << QStringList{};
    }
    void saveRules()
    {
        QFETCH(QString, operation);
        QFETCH(QPointF, position);
        QFETCH(QStringList, written);
        StoreFixture fixture;
        WindowBoundsStore store(*fixture.persistence, [] { return sideBySide; });
        const QSizeF size(640, 520);
        if (operation == QLatin1String("move"))
            store.saveWindowPosition(position);
        else if (operation == QLatin1String("resize"))
            store.saveWindowSize(size);
        else
            store.saveWindowGeometry(position, size);

        // Reads a freshly opened store on the same file, so the check covers what was persisted,
        // not what the running store holds.
        const PreferencesStore reopened = PreferencesStore::open(fixture.prefsPath);
        const std::map<QString, double> values{{prefkeys::windowPosX, position.x()},
                                               {prefkeys::windowPosY, position.y()},
                                               {prefkeys::windowWidth, size.width()},
                                               {prefkeys::windowHeight, size.height()}};
        for (const auto &[key, value] : values) {
            const std::optional<double> stored = reopened.getDouble(key);
            // Presence must match the expected list exactly, so an extra written key fails as much
            // as a missing one; values are compared only for keys that exist.
            QCOMPARE(stored.has_value(), written.contains(key));
            if (stored)
                QCOMPARE(*stored, value);
        }
    }

    // The displays are asked at the moment of each save: a display unplugged while running no
    // longer counts.
    void displaysAreAskedAtEachSave()
    {
        StoreFixture fixture;
        QList<QRectF> displays = sideBySide;
        // Captures the list by reference so the reassignment below is seen by the next save.
        WindowBoundsStore store(*fixture.persistence, [&displays] { return displays; });
        store.saveWindowPosition(QPointF(2000, 100));
        displays = {primary};
        // (2100, 200) was on the side display but lies off the primary alone, so this save is
        // refused and the first position stays.
        store.saveWindowPosition(QPointF(2100, 200));
        QCOMPARE(store.read().position, std::optional<QPointF>(QPointF(2000, 100)));
    }

    void failedWriteThrows()
    {
        StoreFixture fixture;
        WindowBoundsStore store(*fixture.persistence, [] { return sideBySide; });
        WritesFail failing;
        // With failing alive, the size save is expected to throw PreferencesError rather than
        // return quietly.
        QVERIFY_THROWS_EXCEPTION(PreferencesError, store.saveWindowSize(QSizeF(500, 600)));
    }
};

// Creates a main that runs the slots under a QCoreApplication, without a GUI; the moc include
// supplies the Q_OBJECT code for a class declared in this .cpp.
QTEST_GUILESS_MAIN(TestWindowBounds)
#include "tst_window_bounds.moc"
