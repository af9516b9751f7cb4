import QtQuick
import QtQuick.Controls.Material

// Stands in for the home page until the pages exist; its first frame starts the start-up job.
ApplicationWindow {
    id: window
    objectName: "homeWindow"
    title: "Kestrine"
    width: 900
    height: 640
    Material.theme: Material.System

    Label {
        anchors.centerIn: parent
        text: "Kestrine"
        textFormat: Text.PlainText
        font.pixelSize: 28
    }
}
