// The framework's floor for the window benchmark: a bare Qt Quick Controls window in the style the
// program uses, started the way the program starts (QApplication, the QML engine, one window).

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QUrl>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick
import QtQuick.Controls.Material

ApplicationWindow {
    title: "Bare"
    width: 900
    height: 640
    visible: true
    Material.theme: Material.System

    Label {
        anchors.centerIn: parent
        text: "Bare"
        font.pixelSize: 28
    }
}
)");
    if (engine.rootObjects().isEmpty())
        return 1;
    return QApplication::exec();
}
