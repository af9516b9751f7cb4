import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl

// The floating button of a page: a glyph on the primary container, named by its tooltip.
RoundButton {
    id: control

    property string iconName
    property string tooltip
    property bool mirrorIcon: false

    width: 56
    height: 56
    padding: 16
    text: ""
    Material.elevation: down ? 8 : 6

    Accessible.role: Accessible.Button
    Accessible.name: tooltip
    Accessible.onPressAction: if (control.enabled) control.clicked()

    ToolTip.visible: hovered && tooltip !== ""
    ToolTip.text: tooltip
    ToolTip.delay: 500

    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            name: control.iconName
            mirrored: control.mirrorIcon && control.mirrored
            color: theme.onPrimaryContainer
        }
    }

    background: Rectangle {
        radius: 16
        color: theme.primaryContainer
        layer.enabled: true
        layer.effect: ElevationEffect {
            elevation: control.Material.elevation
        }

        Ripple {
            width: parent.width
            height: parent.height
            clipRadius: 16
            pressed: control.pressed
            anchor: control
            active: control.enabled && (control.down || control.visualFocus || control.hovered)
            color: Qt.alpha(theme.onPrimaryContainer, 0.12)
        }
    }
}
