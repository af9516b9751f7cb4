import QtQuick
import QtQuick.Layouts
import Kestrine.Common

// Where device cards will stand: a faint card of placeholders, with a light band sweeping over
// it every 3 seconds while a scan runs.
Item {
    id: illustration

    property bool scanning: false

    implicitHeight: card.implicitHeight
    Accessible.ignored: true

    Rectangle {
        id: card
        anchors.fill: parent
        implicitHeight: row.implicitHeight + 30
        radius: 15
        color: theme.surfaceContainerLow
        opacity: 0.6
        clip: true

        RowLayout {
            id: row
            x: 15
            y: 15
            width: parent.width - 30
            spacing: 15
            Icon {
                name: "devices"
                size: 46
                color: Qt.alpha(theme.onSurfaceVariant, 0.5)
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8
                DeviceLabel {
                    Layout.maximumWidth: parent.width
                    text: "PC, Mac, Linux"
                    fontSize: 28
                    color: Qt.alpha(theme.onSurfaceVariant, 0.25)
                }
                RowLayout {
                    spacing: 10
                    DeviceLabel {
                        text: "Linux"
                        color: Qt.alpha(theme.onSurfaceVariant, 0.25)
                    }
                    DeviceLabel {
                        text: "192.168.0.1"
                        color: Qt.alpha(theme.onSurfaceVariant, 0.25)
                    }
                }
            }
        }

        Rectangle {
            id: band
            visible: illustration.scanning
            width: parent.width * 0.6
            height: parent.height * 3
            y: -parent.height
            rotation: 20
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 0.5; color: Qt.alpha(theme.surface, 0.7) }
                GradientStop { position: 1; color: "transparent" }
            }
            NumberAnimation on x {
                running: illustration.scanning && illustration.visible
                from: -card.width * 0.8
                to: card.width * 1.2
                duration: 3000
                loops: Animation.Infinite
            }
        }
    }
}
