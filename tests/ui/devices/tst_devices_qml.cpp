/*
 * Loads the devices page and the pairing approval page, with their real view models, into an
 * offscreen window built from inline QML that wraps a Loader. It then checks layout and input
 * through the item tree. show creates the window, hands the model over as the page's model
 * property, and waits until the Loader reports the page ready and the window is exposed. tiles
 * finds the device tiles by their properties and sorts them by position on screen. Store and
 * dialog effects are read from the UI fixture, so pointer and key input is checked against what
 * reached the store.
 */
#include "ui/devices/DevicesPageModel.h"
#include "ui/pairing/PairingApprovalModel.h"

#include "support/QmlUiFixture.h"
#include "support/QuickItems.h"
#include "support/UiFixture.h"

#include "ui/common/QmlModules.h"

#include "network/pairing/PairingApproval.h"

#include "core/devices/FavoritesStore.h"
#include "core/state/Handles.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTest>

using namespace kestrine;
using test::findShown;

namespace {

// Tiles are AppCards named by the device; after moves, sorted by where they stand.
QList<QQuickItem *> tiles(QQuickWindow &window)
{
    // Breadth-first walk from the window's content item; an item counts as a tile when it is
    // visible, is a button, and has both accessibleName and radius properties.
    QList<QQuickItem *> found;
    QList<QQuickItem *> queue{window.contentItem()};
    while (!queue.isEmpty()) {
        QQuickItem *item = queue.takeFirst();
        if (item->isVisible() && item->property("accessibleName").isValid() && item->inherits("QQuickAbstractButton")
            && item->property("radius").isValid())
            found << item;
        queue.append(item->childItems());
    }
    // Ordering by scene y makes index 0 the topmost tile, whatever order the items hold in the
    // tree.
    std::sort(found.begin(), found.end(), [](QQuickItem *l, QQuickItem *r) {
        return l->mapToScene({0, 0}).y() < r->mapToScene({0, 0}).y();
    });
    return found;
}

} // namespace

// The devices page and the approval page on an offscreen window with their real view models.
class DevicesQmlTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_ui = std::make_unique<test::UiFixture>();
        m_ui->useShellHooks();
        // Three paired devices a, b and c are stored before each test, so every devices page shows
        // three tiles.
        m_ui->storePaired({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        m_engine = std::make_unique<QQmlEngine>();
        prepareQmlEngine(*m_engine);
        m_qml.publish(*m_engine);
    }

    void cleanup()
    {
        // The window goes before the engine that created it, and both go before the fixture the
        // models were built from.
        m_window.reset();
        m_engine.reset();
        m_ui.reset();
    }

    // Tiles are rounded and padded only when the window is wider than 540.
    void tilesFollowTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<double>("radius");
        // The rows at 540 and 541 pin the threshold on both sides; at 540 the tile also sits at x
        // 0 with no inset.
        QTest::newRow("540") << 540 << 0.0;
        QTest::newRow("541") << 541 << 15.0;
        QTest::newRow("700") << 700 << 15.0;
    }

    void tilesFollowTheWidth()
    {
        QFETCH(int, width);
        QFETCH(double, radius);
        showDevicesPage(width, 600);
        const QList<QQuickItem *> shown = tiles(*m_window);
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown.first()->property("accessibleName").toString(), QStringLiteral("a"));
        QCOMPARE(shown.first()->property("radius").toDouble(), radius);
        // The first tile's scene x is its inset from the window edge.
        const double inset = shown.first()->mapToScene({0, 0}).x();
        QCOMPARE(inset > 0, width > 540);
    }

    // A pointer drag of the first tile's handle onto the third, and Ctrl+Down on a focused tile.
    void reorderByDragAndKeys()
    {
        showDevicesPage(700, 600);
        QList<QQuickItem *> shown = tiles(*m_window);
        QCOMPARE(shown.size(), 3);
        QQuickItem *first = shown.at(0);
        // The drag starts 18 px in from the tile's right edge at mid height, where the handle is
        // taken to be, and ends 8 px below the middle of the third tile.
        const QPointF handle = first->mapToScene({first->width() - 18, first->height() / 2});
        const QPointF target = shown.at(2)->mapToScene({shown.at(2)->width() - 18, shown.at(2)->height() / 2 + 8});
        QTest::mousePress(m_window.get(), Qt::LeftButton, Qt::NoModifier, handle.toPoint());
        // Twenty small moves, 20 ms apart, let the drag pass its start threshold and follow the
        // pointer instead of jumping.
        for (int step = 1; step <= 20; ++step) {
            const QPointF at = handle + (target - handle) * (step / 20.0);
            QTest::mouseMove(m_window.get(), at.toPoint(), 20);
        }
        QTest::mouseRelease(m_window.get(), Qt::LeftButton, Qt::NoModifier, target.toPoint(), 20);
        QTRY_COMPARE(m_ui->storedDeviceNames(), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}));

        // Tap b (the edit dialog opens and is dismissed), then Ctrl+Down moves it below c.
        shown = tiles(*m_window);
        QTRY_COMPARE(shown.first()->property("accessibleName").toString(), QStringLiteral("b"));
        test::clickItem(*m_window, shown.first());
        QTRY_COMPARE(m_ui->dialogs.opened.size(), 1);
        // Ctrl+Down acts on b, the tile the tap focused, and the new order c, b, a is written to
        // the store at once.
        QTest::keyClick(m_window.get(), Qt::Key_Down, Qt::ControlModifier);
        QTRY_COMPARE(m_ui->storedDeviceNames(), (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}));
    }

    // Below 587 px of height under its 64 px app bar the approval page takes its compact sizes;
    // either way Decline, its last button, is on screen.
    void approvalPageCompactBelow587_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("buttonHeight");
        // A window of 586 + 64 = 650 px leaves 586 below the app bar, one under the threshold, so
        // the compact 70 px buttons are used; the next row's 651 gives the regular 100.
        QTest::newRow("586 below the bar") << 586 + 64 << 70.0;
        QTest::newRow("587 below the bar") << 587 + 64 << 100.0;
        QTest::newRow("a 560 window") << 560 << 70.0;
    }

    void approvalPageCompactBelow587()
    {
        QFETCH(int, height);
        QFETCH(double, buttonHeight);
        auto channel = std::make_shared<AnswerChannel>();
        FavoriteDevice candidate = test::pairedDevice(QStringLiteral("device-a"));
        // Markup in the alias is used to check that the peer's name is shown as plain text.
        candidate.alias = QStringLiteral("<b>device-a</b>");
        auto approval = std::make_shared<PairingApproval>(m_ui->container, candidate, channel);
        auto *model = new PairingApprovalModel(m_ui->ui, approval);
        show(qmlFile(QStringLiteral("Pairing"), QStringLiteral("PairingRequestPage.qml")), model, 600, height);
        QQuickItem *approve = test::findButton(*m_window, QStringLiteral("Approve"));
        QVERIFY(approve);
        QTRY_COMPARE(approve->height(), buttonHeight);
        QVERIFY(test::findShown(*m_window, QStringLiteral("Pair with this device?")));
        QQuickItem *decline = test::findButton(*m_window, QStringLiteral("Decline"));
        QVERIFY(decline);
        // The bottom edge of Decline in scene coordinates must be within the window height; the
        // message prints that edge when it is not.
        QVERIFY2(decline->mapToScene({0, decline->height()}).y() <= height,
                 qPrintable(QString::number(decline->mapToScene({0, decline->height()}).y())));
        // The peer's name is shown as it came, never as markup.
        QQuickItem *name = test::findShown(*m_window, QStringLiteral("<b>device-a</b>"));
        QVERIFY(name);
        QCOMPARE(name->property("textFormat").toInt(), 0 /* Text.PlainText */);
        // The page scrolls when its regular sizes do not fit; the button is pressed where it is.
        QMetaObject::invokeMethod(test::findButton(*m_window, QStringLiteral("Decline")), "clicked");
        // The answer arrives on the channel given to the approval, so it can be read straight
        // after the click with no wait.
        QCOMPARE(channel->result(), std::optional<bool>(false));
    }

private:
    void showDevicesPage(int width, int height)
    {
        show(qmlFile(QStringLiteral("Devices"), QStringLiteral("DevicesPage.qml")), new DevicesPageModel(m_ui->ui),
             width, height);
    }

    void show(const QUrl &page, QObject *model, int width, int height)
    {
        QQmlComponent component(m_engine.get());
        // The window's size comes in through the %1 and %2 arguments; load forwards the page url
        // and the initial properties to the Loader.
        component.setData(QStringLiteral("import QtQuick\nWindow { property alias loader: loader; width: %1; height: %2;"
                                         " visible: true; function load(url, props) { loader.setSource(url, props) }"
                                         " Loader { id: loader; anchors.fill: parent } }")
                              .arg(width)
                              .arg(height)
                              .toUtf8(),
                          QUrl());
        m_window.reset(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(m_window, qPrintable(component.errorString()));
        // Parenting the model to the window ties its lifetime to the window, which m_window owns.
        model->setParent(m_window.get());
        QObject *loader = m_window->property("loader").value<QObject *>();
        const QVariantMap properties{{QStringLiteral("model"), QVariant::fromValue(model)}};
        // The model reaches the page as its initial model property, set when the Loader creates
        // the page.
        QMetaObject::invokeMethod(m_window.get(), "load", Q_ARG(QVariant, QVariant(page)), Q_ARG(QVariant, QVariant(properties)));
        // Status 1 is Loader.Ready; the check retries until loading finishes and fails with a
        // message if the page never loads.
        QTRY_VERIFY2(loader->property("status").toInt() == 1, "the page did not load");
        // Waiting for exposure lets layout settle before sizes and positions are read.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    std::unique_ptr<test::UiFixture> m_ui;
    test::QmlUiFixture m_qml;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
};

QTEST_MAIN(DevicesQmlTest)
#include "tst_devices_qml.moc"
