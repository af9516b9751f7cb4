import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl

// A glyph button. Its tooltip is its name for screen readers and tests; the accessibility Press
// runs the same handler as a click. An optional `label` stands before the glyph (a monitor's
// "2:") and is the button's description.
ToolButton {
    id: control

    property string iconName
    property string tooltip
    property color iconColor: theme.onSurfaceVariant
    property real iconSize: 24
    property bool mirrorIcon: false
    property string label

    implicitWidth: label === "" ? 40 : labelRow.implicitWidth + 16
    implicitHeight: 40
    padding: 8
    text: ""
    Material.foreground: iconColor

    Accessible.role: Accessible.Button
    Accessible.name: tooltip
    Accessible.description: label
    Accessible.onPressAction: if (control.enabled) control.clicked()

    ToolTip.visible: hovered && tooltip !== ""
    ToolTip.text: tooltip
    ToolTip.delay: 500

    contentItem: Item {
        Row {
            id: labelRow
            anchors.centerIn: parent
            spacing: 2
            Label {
                visible: control.label !== ""
                anchors.verticalCenter: parent.verticalCenter
                text: control.label
                font.pixelSize: 16
                font.weight: Font.Medium
                color: control.enabled ? control.iconColor : Qt.alpha(theme.onSurface, 0.38)
                textFormat: Text.PlainText
            }
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: control.iconName
                size: control.iconSize
                mirrored: control.mirrorIcon && control.mirrored
                color: control.enabled ? control.iconColor : Qt.alpha(theme.onSurface, 0.38)
            }
        }
    }

    background: Ripple {
        implicitWidth: 40
        implicitHeight: 40
        x: (control.width - width) / 2
        y: (control.height - height) / 2
        width: control.label === "" ? 40 : control.width
        height: 40
        clipRadius: 20
        pressed: control.pressed
        anchor: control
        active: control.enabled && (control.down || control.visualFocus || control.hovered)
        color: Qt.alpha(control.iconColor, 0.12)
    }
}
