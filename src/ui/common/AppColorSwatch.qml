import QtQuick
import QtQuick.Controls

// A round colour swatch that can be chosen, with a check mark while chosen. Named by its tooltip
// (screen readers hear the colour's name); the accessibility Press runs the same handler as a
// click, and the chosen one reports itself checked.
AbstractButton {
    id: control

    property color color
    property string tooltip
    property bool selected: false

    implicitWidth: 48
    implicitHeight: 48
    hoverEnabled: true

    Accessible.role: Accessible.RadioButton
    Accessible.name: tooltip
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.onPressAction: if (control.enabled) control.clicked()

    ToolTip.visible: hovered && tooltip !== ""
    ToolTip.text: tooltip

    background: Rectangle {
        radius: width / 2
        color: control.color
        border.width: control.visualFocus || control.hovered ? 3 : 0
        border.color: theme.outline
    }

    contentItem: Icon {
        visible: control.selected
        name: "check"
        // Dark on light colours (yellow, lime), white on the rest.
        color: (0.299 * control.color.r + 0.587 * control.color.g + 0.114 * control.color.b) > 0.7 ? "#000000" : "#ffffff"
    }
}
