import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrine.Common

// Cancel answers false, OK answers true; dismissing answers nothing.
AppDialog {
    id: dialog

    property string message

    Label {
        Layout.fillWidth: true
        visible: dialog.message !== ""
        text: dialog.message
        wrapMode: Text.Wrap
        color: theme.onSurfaceVariant
        font.pixelSize: 14
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignLeft
    }

    actions: [
        AppButton {
            text: texts.tr.common.cancel
            onClicked: dialog.answerWith(false)
        },
        AppButton {
            text: texts.tr.common.ok
            variant: "filled"
            onClicked: dialog.answerWith(true)
        }
    ]
}
