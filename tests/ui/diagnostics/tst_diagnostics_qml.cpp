#include "ui/diagnostics/DiagnosticsViewModel.h"
#include "ui/diagnostics/NetworkLogModel.h"

#include "support/QmlUiFixture.h"
#include "support/UiFixture.h"

#include "ui/common/QmlModules.h"

#include "network/NetworkLog.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace kestrine;

namespace {

QQuickItem *findListView(QQuickItem *root)
{
    QList<QQuickItem *> queue{root};
    while (!queue.isEmpty()) {
        QQuickItem *item = queue.takeFirst();
        if (item->inherits("QQuickListView"))
            return item;
        queue.append(item->childItems());
    }
    return nullptr;
}

} // namespace

// The diagnostics page's log on an offscreen window with its real view model, the log full (300
// lines) and sliding: a reader at the end sees each new line; a reader who scrolled up keeps the
// line they are reading while lines come in and old ones drop out.
class DiagnosticsQmlTest : public QObject {
    Q_OBJECT
private slots:
    void logFollowsTheEndAndKeepsAReadersLine()
    {
        test::UiFixture f;
        NetworkLogNotifier &log = f.container.read(networkLogProvider);
        int next = 0;
        const auto addLines = [&log, &next](int count) {
            for (int i = 0; i < count; ++i)
                log.addLog(QStringLiteral("line %1").arg(next++));
        };
        addLines(320);

        QQmlEngine engine;
        prepareQmlEngine(engine);
        test::QmlUiFixture qml;
        qml.publish(engine);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nWindow { width: 600; height: 500; visible: true;"
                          " property alias loader: loader; function load(url, props) { loader.setSource(url, props) }"
                          " Loader { id: loader; anchors.fill: parent } }",
                          QUrl());
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(window, qPrintable(component.errorString()));
        auto *model = new DiagnosticsViewModel(f.ui, DiagnosticsViewModel::systemSources(), window.get());
        QObject *loader = window->property("loader").value<QObject *>();
        const QVariantMap properties{{QStringLiteral("model"), QVariant::fromValue<QObject *>(model)}};
        QMetaObject::invokeMethod(window.get(), "load",
                                  Q_ARG(QVariant, QVariant(qmlFile(QStringLiteral("Diagnostics"), QStringLiteral("DiagnosticsPage.qml")))),
                                  Q_ARG(QVariant, QVariant(properties)));
        QTRY_COMPARE(loader->property("status").toInt(), 1);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QQuickItem *view = findListView(window->contentItem());
        QVERIFY(view);
        QCOMPARE(view->property("count").toInt(), 300);

        // The text of the line at `y` below the view's top edge; empty where there is none.
        const auto lineAt = [view, model](qreal y) {
            int row = -1;
            QMetaObject::invokeMethod(view, "indexAt", Q_RETURN_ARG(int, row), Q_ARG(qreal, 10.0),
                                      Q_ARG(qreal, view->property("contentY").toReal() + y));
            auto *lines = qobject_cast<QAbstractItemModel *>(model->log());
            return row < 0 ? QString() : lines->data(lines->index(row, 0), NetworkLogModel::TextRole).toString();
        };

        // At the end: each new line comes into sight.
        QTRY_VERIFY(view->property("atYEnd").toBool());
        addLines(5);
        QTRY_COMPARE(lineAt(view->height() - 5), QStringLiteral("line 324"));
        QVERIFY(view->property("atYEnd").toBool());
        QCOMPARE(view->property("count").toInt(), 300);

        // The reader drags the log down to read older lines.
        const QPoint start = view->mapToScene(QPointF(view->width() / 2, 40)).toPoint();
        QTest::mousePress(window.get(), Qt::LeftButton, {}, start);
        for (int step = 1; step <= 20; ++step) {
            QTest::qWait(16);
            QTest::mouseMove(window.get(), start + QPoint(0, step * 15));
        }
        QTest::qWait(200); // no flick: the drag ends where it is
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, start + QPoint(0, 300));
        QTRY_VERIFY(!view->property("moving").toBool());
        QVERIFY(!view->property("atYEnd").toBool());
        QVERIFY(!view->property("follow").toBool());
        const QString reading = lineAt(5);
        QVERIFY(reading.startsWith(QStringLiteral("line ")));

        // Lines come in, the oldest drop out: the reader's line stays where it was.
        addLines(10);
        QTest::qWait(200);
        QCOMPARE(view->property("count").toInt(), 300);
        QCOMPARE(lineAt(5), reading);
        QVERIFY(!view->property("atYEnd").toBool());
    }
};

QTEST_MAIN(DiagnosticsQmlTest)
#include "tst_diagnostics_qml.moc"
