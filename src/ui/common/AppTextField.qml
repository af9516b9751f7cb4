import QtQuick
import QtQuick.Controls

// The kit's input field: filled with the secondary container, a 1 px outline of the same colour,
// corners of theme.inputRadius, 10 px of padding at the sides. Named by its hint.
TextField {
    id: control

    leftPadding: 10
    rightPadding: 10
    topPadding: 0
    bottomPadding: 0
    implicitHeight: 48
    verticalAlignment: TextInput.AlignVCenter
    color: theme.onSecondaryContainer
    placeholderTextColor: Qt.alpha(theme.onSecondaryContainer, 0.6)
    selectByMouse: true

    Accessible.name: placeholderText

    background: Rectangle {
        radius: theme.inputRadius
        color: theme.secondaryContainer
        border.width: 1
        border.color: theme.secondaryContainer
        opacity: control.enabled ? 1 : 0.5
    }
}
