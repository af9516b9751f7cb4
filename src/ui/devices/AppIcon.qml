import QtQuick
import QtQuick.Window

// The application's icon, 256 by 256 (the artwork has its own rounded corners), from the asset
// that suits the screen's pixel ratio: 256 up to 1×, 512 up to 2×, 1024 above.
Item {
    id: icon

    // The screen's pixel ratio; tests set it.
    property real pixelRatio: Screen.devicePixelRatio
    readonly property string asset: 256 * pixelRatio <= 256 ? "app_icon-256.png"
                                  : 256 * pixelRatio > 512 ? "app_icon-1024.png"
                                  : "app_icon-512.png"

    implicitWidth: 256
    implicitHeight: 256
    Accessible.ignored: true

    Image {
        anchors.centerIn: parent
        width: 256
        height: 256
        source: "qrc:/kestrine/img/" + icon.asset
        fillMode: Image.PreserveAspectFit
        sourceSize: Qt.size(256 * icon.pixelRatio, 256 * icon.pixelRatio)
    }
}
