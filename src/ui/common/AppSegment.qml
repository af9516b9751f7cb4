import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material.impl

// One segment of a pill-shaped selector: a glyph that fills with the primary colour while
// selected. Named by its tooltip, read as a tab (selected while chosen); the accessibility Press
// selects it as a click does.
AbstractButton {
    id: control

    property string iconName
    property string tooltip
    property bool selected: false
    property real iconSize: 40

    // Read as checked while selected; a click never unchecks it (the selection decides).
    checkable: true
    checked: selected
    onToggled: checked = Qt.binding(function() { return control.selected })

    implicitWidth: 100
    implicitHeight: 100
    hoverEnabled: true

    Accessible.role: Accessible.PageTab
    Accessible.name: tooltip
    Accessible.selectable: true
    Accessible.selected: selected
    Accessible.onPressAction: if (control.enabled) control.clicked()

    ToolTip.visible: hovered && tooltip !== ""
    ToolTip.text: tooltip
    ToolTip.delay: 500

    background: Rectangle {
        radius: height / 2
        color: control.selected ? theme.primary : "transparent"
        Behavior on color {
            ColorAnimation { duration: 200 }
        }

        Ripple {
            width: parent.width
            height: parent.height
            clipRadius: height / 2
            pressed: control.pressed
            anchor: control
            active: control.enabled && (control.down || control.visualFocus || control.hovered)
            color: Qt.alpha(control.selected ? theme.onPrimary : theme.onSurfaceVariant, 0.12)
        }
    }

    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            name: control.iconName
            size: control.iconSize
            color: control.selected ? theme.onPrimary : theme.onSurfaceVariant
        }
    }
}
