#include "support/QmlUiFixture.h"

#include "ui/common/QmlModules.h"

#include <QImage>
#include <QPointingDevice>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace kestrine;

// A viewer page under two fingers, offscreen: the test display's XTest has one pointer and no
// touch, so the pinch is shown here with touch points, the way a touch screen sends it.
class ViewerGesturesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QImage image(320, 200, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(m_dir.filePath(QStringLiteral("a.png"))));
        m_touch = QTest::createTouchDevice();
    }

    void init()
    {
        m_engine = std::make_unique<QQmlEngine>();
        prepareQmlEngine(*m_engine);
        m_qml.publish(*m_engine);
        QQmlComponent component(m_engine.get());
        component.setData("import QtQuick\nimport Kestrine.Viewer\n"
                          "Window { width: 800; height: 600; visible: true\n"
                          "  ViewerImage { objectName: \"page\"; anchors.fill: parent; index: 0; picture: pictureUrl } }",
                          QUrl());
        m_engine->rootContext()->setContextProperty(QStringLiteral("pictureUrl"),
                                                    QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("a.png"))));
        m_window.reset(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(m_window, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_page = m_window->findChild<QQuickItem *>(QStringLiteral("page"));
        QVERIFY(m_page);
    }

    void cleanup()
    {
        m_window.reset();
        m_engine.reset();
    }

    // Two fingers moving apart zoom in by the ratio of their distances, counted from where the
    // handler took the gesture (past the drag threshold, so a little less than the whole spread);
    // together they zoom out, never below 0.2. A second pinch goes on from the zoom the first one
    // left: Qt 6.4's handler counts its scale over all gestures, so without care the second one
    // would multiply by the first one's scale again.
    void pinchZooms_data()
    {
        QTest::addColumn<QList<double>>("spreads");
        QTest::newRow("apart") << QList<double>{2.0};
        QTest::newRow("apart twice") << QList<double>{2.0, 2.0};
        QTest::newRow("apart, then together") << QList<double>{2.5, 0.5};
        QTest::newRow("together, far") << QList<double>{0.1};
    }

    void pinchZooms()
    {
        QFETCH(QList<double>, spreads);
        QList<double> factors;
        for (const double spread : spreads) {
            const double before = zoom();
            pinch(spread);
            // The threshold is a few pixels per finger: at most 60 px of the 200 go before.
            const double least = spread > 1 ? spread * kStart / (kStart + 60) : spread;
            const double most = spread > 1 ? spread : spread * kStart / (kStart - 60);
            const auto clamped = [](double z) { return std::clamp(z, 0.2, 10.0); };
            QTRY_VERIFY2(zoom() >= clamped(before * least) - 0.01 && zoom() <= clamped(before * most) + 0.01,
                         qPrintable(QStringLiteral("zoom %1 -> %2 by a spread of %3").arg(before).arg(zoom()).arg(spread)));
            factors << zoom() / before;
        }
        if (spreads.size() == 2 && spreads[0] == spreads[1])
            QVERIFY2(std::abs(factors[1] / factors[0] - 1) < 0.03,
                     qPrintable(QStringLiteral("factors %1 and %2").arg(factors[0]).arg(factors[1])));
    }

private:
    double zoom() const { return m_page->property("zoom").toDouble(); }

    static constexpr double kStart = 200;

    // Two fingers about the page's centre, kStart px apart, moved until `spread` times that.
    void pinch(double spread)
    {
        const QPointF centre(m_page->width() / 2, m_page->height() / 2);
        const auto at = [&](double distance, int finger) {
            return (centre + QPointF((finger == 0 ? -distance : distance) / 2, 0)).toPoint();
        };
        QTest::touchEvent(m_window.get(), m_touch).press(0, at(kStart, 0)).press(1, at(kStart, 1));
        constexpr int steps = 20;
        for (int step = 1; step <= steps; ++step) {
            const double distance = kStart * (1 + (spread - 1) * step / steps);
            QTest::touchEvent(m_window.get(), m_touch).move(0, at(distance, 0)).move(1, at(distance, 1));
            QTest::qWait(10);
        }
        QTest::touchEvent(m_window.get(), m_touch).release(0, at(kStart * spread, 0)).release(1, at(kStart * spread, 1));
        QTest::qWait(50);
    }

    QTemporaryDir m_dir;
    QPointingDevice *m_touch = nullptr;
    test::QmlUiFixture m_qml;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem *m_page = nullptr;
};

QTEST_MAIN(ViewerGesturesTest)
#include "tst_viewer_gestures.moc"
