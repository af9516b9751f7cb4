// A help text whose translation carries an image with an address makes no request: the page
// shows words only, and the window's engine fetches nothing from the network anyway. Runs in a
// network namespace of its own; the listener is on its loopback.

#include "ui/common/QmlModules.h"
#include "ui/diagnostics/InfoPages.h"

#include "support/QmlUiFixture.h"

#include "i18n/I18nProviders.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <memory>

using namespace kestrine;

namespace {

QString helpWithImages(quint16 port)
{
    return QStringLiteral("1. **Installation**:\n\t- ![x](http://127.0.0.1:%1/markdown.png)\n"
                          "\t- <img src=\"http://127.0.0.1:%1/html.png\">\n\t- [a](http://127.0.0.1:%1/link)")
        .arg(port);
}

// Whether anything knocked on the listener while the window had time to load what it shows.
bool requested(QTcpServer &listener)
{
    QSignalSpy connections(&listener, &QTcpServer::newConnection);
    connections.wait(1500);
    return !connections.isEmpty() || listener.hasPendingConnections();
}

} // namespace

class HelpPageTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(m_listener.listen(QHostAddress::LocalHost, 0));
    }
    void cleanup() { m_listener.close(); }

    void markdownImagesAreFetchedByAPlainEngine()
    {
        // Shows the listener would see a fetch: what the window's engine must prevent.
        QQmlEngine engine;
        std::unique_ptr<QObject> window(load(engine, QStringLiteral("import QtQuick\nWindow { visible: true; Text {"
                                                                    " textFormat: Text.MarkdownText; text: \"%1\" } }")
                                                         .arg(markdownImage())));
        QVERIFY(window);
        QVERIFY(requested(m_listener));
    }

    void theWindowsEngineFetchesNothing()
    {
        QQmlEngine engine;
        prepareQmlEngine(engine);
        std::unique_ptr<QObject> window(load(engine, QStringLiteral("import QtQuick\nWindow { visible: true; Text {"
                                                                    " textFormat: Text.MarkdownText; text: \"%1\" } }")
                                                         .arg(markdownImage())));
        QVERIFY(window);
        QVERIFY(!requested(m_listener));
    }

    void helpPageShowsWordsAndFetchesNothing()
    {
        QQmlEngine engine;
        test::QmlUiFixture qml;
        qml.publish(engine);
        // The current texts, with a help text as a careless translation could hold it.
        QVariantMap tr = qml.texts.tr();
        QVariantMap help = tr.value(QStringLiteral("help")).toMap();
        help.insert(QStringLiteral("content"), helpWithImages(m_listener.serverPort()));
        tr.insert(QStringLiteral("help"), help);
        QQmlPropertyMap texts;
        texts.insert(QStringLiteral("tr"), tr);
        engine.rootContext()->setContextProperty(QStringLiteral("texts"), &texts);
        HelpViewModel model([](const QUrl &) {});

        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Kestrine.Diagnostics\n"
                          "Window { width: 600; height: 700; visible: true; property QtObject helpModel\n"
                          "  HelpPage { anchors.fill: parent; model: helpModel } }",
                          QUrl());
        std::unique_ptr<QObject> window(component.createWithInitialProperties(
            {{QStringLiteral("helpModel"), QVariant::fromValue<QObject *>(&model)}}));
        QVERIFY2(window, qPrintable(component.errorString()));
        QVERIFY(!requested(m_listener));

        // The reader still sees the words, and the raw tag as text.
        const QString html = model.render(helpWithImages(m_listener.serverPort()));
        QVERIFY(html.contains(QStringLiteral("Installation")));
        QVERIFY(html.contains(QStringLiteral("&lt;img src=")));
        QVERIFY(!html.contains(QStringLiteral("href=\"")));
    }

private:
    QString markdownImage() const
    {
        return QStringLiteral("![x](http://127.0.0.1:%1/markdown.png)").arg(m_listener.serverPort());
    }
    static QObject *load(QQmlEngine &engine, const QString &qml)
    {
        QQmlComponent component(&engine);
        component.setData(qml.toUtf8(), QUrl());
        QObject *object = component.create();
        if (!object)
            qWarning() << component.errorString();
        return object;
    }

    QTcpServer m_listener;
};

QTEST_MAIN(HelpPageTest)
#include "tst_help_page.moc"
