import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A list row with a check box; a tap anywhere on the row flips it.
CheckDelegate {
    id: control

    font.capitalization: Font.MixedCase
    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.onToggleAction: {
        control.toggle()
        control.toggled()
    }
    Accessible.onPressAction: {
        control.toggle()
        control.toggled()
    }

    contentItem: Label {
        leftPadding: control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.mirrored ? 0 : control.indicator.width + control.spacing
        text: control.text
        font: control.font
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        color: control.enabled ? theme.onSurface : Qt.alpha(theme.onSurface, 0.38)
    }
}
