import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material.impl

// A tab that shows only a glyph, with a bar under it while selected. Named by its tooltip, read
// as a tab; the accessibility Press selects it as a click does.
AbstractButton {
    id: control

    property string iconName
    property string tooltip
    property bool selected: false

    implicitWidth: 96
    implicitHeight: 48
    hoverEnabled: true

    Accessible.role: Accessible.PageTab
    Accessible.name: tooltip
    Accessible.selectable: true
    Accessible.selected: selected
    Accessible.onPressAction: if (control.enabled) control.clicked()

    ToolTip.visible: hovered && tooltip !== ""
    ToolTip.text: tooltip

    background: Item {
        Ripple {
            width: parent.width
            height: parent.height
            pressed: control.pressed
            anchor: control
            active: control.enabled && (control.down || control.visualFocus || control.hovered)
            color: Qt.alpha(theme.onSurface, 0.12)
        }
        Rectangle {
            visible: control.selected
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width - 24
            height: 3
            radius: 1.5
            color: theme.primary
        }
    }

    contentItem: Icon {
        name: control.iconName
        color: control.selected ? theme.primary : theme.onSurfaceVariant
    }
}
