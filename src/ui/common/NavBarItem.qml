import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material.impl

// One destination of the bottom navigation bar: a glyph in an indicator pill above its label.
// Named by its label, read as a tab.
AbstractButton {
    id: control

    property string iconName
    property bool selected: false

    implicitWidth: 80
    implicitHeight: 80
    font.capitalization: Font.MixedCase
    font.weight: selected ? Font.DemiBold : Font.Medium
    font.pixelSize: 12

    Accessible.role: Accessible.PageTab
    Accessible.name: text
    Accessible.selectable: true
    Accessible.selected: selected
    Accessible.onPressAction: if (control.enabled) control.clicked()

    contentItem: Item {
        Rectangle {
            id: indicator
            anchors.horizontalCenter: parent.horizontalCenter
            y: 12
            width: 64
            height: 32
            radius: 16
            color: control.selected ? theme.secondaryContainer : "transparent"

            Ripple {
                width: parent.width
                height: parent.height
                clipRadius: 16
                pressed: control.pressed
                anchor: control
                active: control.enabled && (control.down || control.visualFocus || control.hovered)
                color: Qt.alpha(theme.onSurface, 0.12)
            }

            Icon {
                anchors.centerIn: parent
                name: control.iconName
                color: control.selected ? theme.onSecondaryContainer : theme.onSurfaceVariant
            }
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: indicator.bottom
            anchors.topMargin: 4
            width: parent.width - 8
            horizontalAlignment: Text.AlignHCenter
            text: control.text
            font: control.font
            elide: Text.ElideRight
            textFormat: Text.PlainText
            color: control.selected ? theme.onSurface : theme.onSurfaceVariant
        }
    }
}
