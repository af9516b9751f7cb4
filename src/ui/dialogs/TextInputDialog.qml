import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrine.Common

// One text field; Enter or OK answer its text (the caller trims it), Cancel answers nothing.
AppDialog {
    id: dialog

    property alias text: field.text

    function submit() {
        dialog.answerWith(field.text)
    }

    onOpened: field.forceActiveFocus()

    AppTextField {
        id: field
        Layout.fillWidth: true
        Layout.topMargin: 8
        placeholderText: dialog.title
        onAccepted: dialog.submit()
    }

    actions: [
        AppButton {
            text: texts.tr.common.cancel
            onClicked: dialog.close()
        },
        AppButton {
            text: texts.tr.common.ok
            variant: "filled"
            onClicked: dialog.submit()
        }
    ]
}
