import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material.impl
import QtQuick.Layouts

// A flat choice chip: an optional glyph and a label, filled while chosen. Named by its label (a
// peer's name may be the label: plain text), read as a button that is checked while chosen; the
// accessibility Press runs the same handler as a click.
AbstractButton {
    id: control

    property string iconName
    property bool chosen: false

    implicitHeight: 32
    implicitWidth: row.implicitWidth + 24
    hoverEnabled: true
    checkable: false

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: chosen
    Accessible.onPressAction: if (control.enabled) control.clicked()

    contentItem: Item {
        RowLayout {
            id: row
            anchors.centerIn: parent
            spacing: 5
            Icon {
                visible: control.iconName !== ""
                name: control.iconName
                size: 20
                color: control.chosen ? theme.onSecondaryContainer : theme.onSurfaceVariant
            }
            Label {
                Accessible.ignored: true
                text: control.text
                textFormat: Text.PlainText
                elide: Text.ElideRight
                Layout.maximumWidth: 220
                font.pixelSize: 14
                font.weight: Font.Medium
                color: control.chosen ? theme.onSecondaryContainer : theme.onSurfaceVariant
            }
        }
    }

    background: Rectangle {
        radius: 8
        color: control.chosen ? theme.secondaryContainer : "transparent"
        Ripple {
            width: parent.width
            height: parent.height
            clipRadius: 8
            pressed: control.pressed
            anchor: control
            active: control.enabled && (control.down || control.visualFocus || control.hovered)
            color: Qt.alpha(theme.onSurface, 0.12)
        }
    }
}
