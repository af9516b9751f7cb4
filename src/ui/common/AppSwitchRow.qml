import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A list row with a title (and optional glyph) at the start and a switch at the end; a tap
// anywhere on the row flips it. Pages bind `checked` to the setting and write it in `onToggled`.
SwitchDelegate {
    id: control

    property string iconName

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

    contentItem: RowLayout {
        spacing: 16
        Icon {
            visible: control.iconName !== ""
            name: control.iconName
            color: theme.onSurfaceVariant
        }
        Label {
            Layout.fillWidth: true
            Layout.rightMargin: control.mirrored ? 0 : control.indicator.width + control.spacing
            Layout.leftMargin: control.mirrored ? control.indicator.width + control.spacing : 0
            text: control.text
            font: control.font
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            color: control.enabled ? theme.onSurface : Qt.alpha(theme.onSurface, 0.38)
            horizontalAlignment: Text.AlignLeft
        }
    }
}
