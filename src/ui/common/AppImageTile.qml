import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material.impl

// A picture that can be tapped and long-pressed (the gallery's tiles). Named by `name` (a file
// name: plain text), read as a button, checked while `checked`; the accessibility Press runs the
// tap as a click does. The picture and any decoration are its children.
AbstractButton {
    id: control

    property string name
    property bool selectable: false
    signal longPressed()

    hoverEnabled: true
    checkable: false

    Accessible.role: Accessible.Button
    Accessible.name: name
    Accessible.checkable: selectable
    Accessible.checked: checked
    Accessible.onPressAction: if (control.enabled) control.clicked()

    onPressAndHold: longPressed()

    background: Ripple {
        width: control.width
        height: control.height
        clipRadius: 15
        pressed: control.pressed
        anchor: control
        active: control.enabled && (control.down || control.visualFocus || control.hovered)
        color: Qt.alpha(theme.onSurface, 0.12)
    }
}
