import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl

// A surface that is tappable as a whole (a device card, a tile), holding whatever the page puts
// in it. Named by `accessibleName`, with `accessibleDescription` for what it shows besides; the
// accessibility Press runs the same handler as a tap. Corners of `radius`, in `color`.
AbstractButton {
    id: control

    property string accessibleName
    property string accessibleDescription
    property color color: theme.surfaceContainerLow
    property real radius: 12
    default property alias content: body.data

    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    padding: 0

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.description: accessibleDescription
    Accessible.onPressAction: if (control.enabled) control.clicked()

    background: Rectangle {
        radius: control.radius
        color: control.color
        border.width: control.visualFocus ? 2 : 0
        border.color: theme.primary

        Ripple {
            width: parent.width
            height: parent.height
            clipRadius: control.radius
            pressed: control.pressed
            anchor: control
            active: control.enabled && (control.down || control.visualFocus || control.hovered)
            color: Qt.alpha(theme.onSurface, 0.08)
        }
    }

    // The page sizes the card (its content is laid out to the card's width, so the content
    // cannot size it back).
    contentItem: Item {
        id: body
    }
}
