import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A list row with a check box, at the end or (`boxAtStart`) before the text; a tap anywhere on
// the row flips it.
CheckDelegate {
    id: control

    property bool boxAtStart: false
    readonly property bool boxOnLeft: boxAtStart !== mirrored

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

    // The style's indicator places itself at the end; this moves it to the start on request.
    Component.onCompleted: indicator.x = Qt.binding(function() {
        return control.boxOnLeft ? control.leftPadding : control.width - control.indicator.width - control.rightPadding
    })

    contentItem: Label {
        leftPadding: control.boxOnLeft ? control.indicator.width + control.spacing : 0
        rightPadding: control.boxOnLeft ? 0 : control.indicator.width + control.spacing
        text: control.text
        font: control.font
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        color: control.enabled ? theme.onSurface : Qt.alpha(theme.onSurface, 0.38)
    }
}
