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
        // The layout mirrors its items and their margins itself, following the control.
        LayoutMirroring.enabled: control.mirrored
        LayoutMirroring.childrenInherit: true
        Icon {
            visible: control.iconName !== ""
            name: control.iconName
            color: theme.onSurfaceVariant
        }
        Label {
            Layout.fillWidth: true
            // Room for the indicator at the trailing end.
            Layout.rightMargin: control.indicator.width + control.spacing
            text: control.text
            font: control.font
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            color: control.enabled ? theme.onSurface : Qt.alpha(theme.onSurface, 0.38)
            horizontalAlignment: Text.AlignLeft
        }
    }
}
