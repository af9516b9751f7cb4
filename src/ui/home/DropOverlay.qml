import QtQuick
import QtQuick.Controls
import Kestrine.Common

// Covers the page area while files are dragged over the window.
Rectangle {
    color: Qt.alpha(theme.surface, 0.92)

    Column {
        anchors.centerIn: parent
        spacing: 30
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "add_photo_alternate"
            size: 128
            color: theme.primary
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: texts.tr.gallery.addImages
            font.pixelSize: 20
            color: theme.onSurface
            textFormat: Text.PlainText
        }
    }
}
