import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import QtQuick.Layouts

// The kit's button: "text" (no background), "tonal" (secondary container) or "filled" (primary,
// or error colours when destructive). Named by its text; the accessibility Press runs the same
// handler as a click.
Button {
    id: control

    property string variant: "text"
    property bool destructive: false
    // A glyph before the text, by its Material Icons name.
    property string iconName
    // Text and glyph colour in place of the variant's, where the button stands on another
    // surface (the snackbar); transparent keeps the variant's.
    property color overrideColor: "transparent"
    // A container colour in place of the variant's (a filled button in a colour of its own).
    property color overrideContainer: "transparent"
    property real iconSize: 18

    readonly property color contentColor: {
        if (!enabled)
            return Qt.alpha(theme.onSurface, 0.38)
        if (overrideColor.a > 0)
            return overrideColor
        if (variant === "filled")
            return destructive ? theme.onError : theme.onPrimary
        if (variant === "tonal")
            return theme.onSecondaryContainer
        return destructive ? theme.error : theme.primary
    }
    readonly property color containerColor: {
        if (variant === "text")
            return "transparent"
        if (!enabled)
            return Qt.alpha(theme.onSurface, 0.12)
        if (overrideContainer.a > 0)
            return overrideContainer
        if (variant === "filled")
            return destructive ? theme.error : theme.primary
        return theme.secondaryContainer
    }

    font.capitalization: Font.MixedCase
    font.weight: Font.Medium
    leftPadding: 16
    rightPadding: 16
    topPadding: 12
    bottomPadding: 12
    topInset: 0
    bottomInset: 0
    spacing: 8
    Material.elevation: 0

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: if (control.enabled) control.clicked()

    contentItem: RowLayout {
        spacing: control.spacing
        Icon {
            visible: control.iconName !== ""
            name: control.iconName
            size: control.iconSize
            color: control.contentColor
            mirrored: control.mirrored && (control.iconName === "arrow_back" || control.iconName === "arrow_forward")
        }
        Label {
            Layout.fillWidth: true
            text: control.text
            font: control.font
            color: control.contentColor
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
        }
    }

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 40
        radius: height / 2
        color: control.containerColor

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
