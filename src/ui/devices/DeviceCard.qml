import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrine.Common

// A device as the capture page shows it: its type's glyph, its name (with " *" when unpaired, as
// the model labels it), its model and address — or, while a picture comes back from it, a
// progress bar in their place — and the monitor button when it has a choice of monitors. A tap
// anywhere asks for a capture.
AppCard {
    id: card

    property string label
    property int deviceType: 5
    property string modelText
    property string address
    // -1: no transfer from this device.
    property real progress: -1
    // -1: no monitor choice.
    property int monitor: -1

    signal nextMonitor()

    implicitHeight: column.implicitHeight + 30
    radius: 12
    color: theme.surfaceContainerLow
    accessibleName: label
    accessibleDescription: modelText + " " + address

    // The faint capture glyph behind the content, at the card's end edge.
    Icon {
        anchors.right: parent.right
        anchors.rightMargin: -10
        anchors.verticalCenter: parent.verticalCenter
        name: "screenshot_monitor"
        size: 110
        color: Qt.alpha(theme.onSurface, 0.05)
    }

    RowLayout {
        id: column
        x: 15
        y: 15
        width: card.width - 30
        spacing: 15

        DeviceGlyph {
            Layout.alignment: Qt.AlignVCenter
            deviceType: card.deviceType
            size: 46
            color: theme.onSurfaceVariant
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Label {
                    Layout.fillWidth: true
                    text: card.label
                    font.pixelSize: 28
                    color: theme.onSurface
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: 3
                    textFormat: Text.PlainText
                    Accessible.ignored: true
                }
                AppIconButton {
                    visible: card.monitor >= 0
                    Layout.alignment: Qt.AlignTop
                    iconName: "monitor"
                    iconSize: 20
                    label: (card.monitor + 1) + ":"
                    tooltip: texts.tr.devicesPage.monitor
                    iconColor: theme.onSurfaceVariant
                    onClicked: card.nextMonitor()
                }
            }

            Flow {
                Layout.fillWidth: true
                visible: card.progress < 0
                spacing: 10
                Label {
                    text: card.modelText
                    color: theme.onSurfaceVariant
                    textFormat: Text.PlainText
                    Accessible.ignored: true
                }
                Label {
                    text: card.address
                    color: theme.onSurfaceVariant
                    textFormat: Text.PlainText
                    Accessible.ignored: true
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.rightMargin: card.mirrored ? 0 : 15
                Layout.leftMargin: card.mirrored ? 15 : 0
                Layout.topMargin: 6
                Layout.bottomMargin: 4
                visible: card.progress >= 0
                implicitHeight: 10
                radius: 10
                color: theme.onPrimary
                border.width: theme.dark ? 0 : 1
                border.color: Qt.alpha(theme.primary, 0.25)
                Accessible.role: Accessible.ProgressBar
                Accessible.name: card.label

                Rectangle {
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    x: card.mirrored ? parent.width - width : 0
                    width: parent.width * Math.max(0, Math.min(1, card.progress))
                    radius: 10
                    color: theme.primary
                    Behavior on width {
                        NumberAnimation { duration: 100 }
                    }
                }
            }
        }
    }
}
