import QtQuick
import QtQuick.Controls

// A list row with a radio indicator; choosing it (tap, Toggle or Press) emits `toggled` and
// `clicked` once, and choosing the chosen row does nothing.
RadioDelegate {
    id: control

    font.capitalization: Font.MixedCase
    Accessible.role: Accessible.RadioButton
    Accessible.name: text
    Accessible.onToggleAction: control.choose()
    Accessible.onPressAction: control.choose()

    function choose() {
        if (checked)
            return
        toggle()
        toggled()
        clicked()
    }

    contentItem: Label {
        leftPadding: control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.mirrored ? 0 : control.indicator.width + control.spacing
        text: control.text
        font: control.font
        elide: Text.ElideRight
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        color: control.enabled ? theme.onSurface : Qt.alpha(theme.onSurface, 0.38)
    }
}
