import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material.impl
import QtQuick.Layouts

// One destination of a navigation drawer or side panel: a glyph and a label in a pill that is
// filled while the destination is the selected one. Named by its label.
ItemDelegate {
    id: control

    property string iconName
    property bool selected: false
    property bool mirrorIcon: false
    // Error colours (the restart entry).
    property bool warning: false
    // Tabs read as tabs to screen readers; Settings and About as buttons.
    property bool isTab: false

    readonly property color contentColor: warning ? theme.error
                                                  : selected ? theme.onSecondaryContainer : theme.onSurfaceVariant

    implicitHeight: 56
    leftInset: 12
    rightInset: 12
    leftPadding: 28
    rightPadding: 28
    font.capitalization: Font.MixedCase
    font.weight: Font.Medium

    Accessible.role: isTab ? Accessible.PageTab : Accessible.Button
    Accessible.name: text
    Accessible.selectable: isTab
    Accessible.selected: isTab && selected
    Accessible.onPressAction: if (control.enabled) control.clicked()

    contentItem: RowLayout {
        spacing: 12
        Icon {
            name: control.iconName
            mirrored: control.mirrorIcon && control.mirrored
            color: control.contentColor
        }
        Label {
            Layout.fillWidth: true
            text: control.text
            font: control.font
            color: control.contentColor
            elide: Text.ElideRight
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
        }
    }

    background: Rectangle {
        radius: height / 2
        color: control.selected ? theme.secondaryContainer : "transparent"

        Ripple {
            width: parent.width
            height: parent.height
            clipRadius: height / 2
            pressed: control.pressed
            anchor: control
            active: control.enabled && (control.down || control.visualFocus || control.hovered)
            color: Qt.alpha(control.contentColor, 0.12)
        }
    }
}
