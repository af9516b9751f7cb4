import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrine.Common
import Kestrine.Dialogs

// One paired device (or the one a pairing request would store): its shown name, whether it may
// capture this device, and whether it is hidden from the capture list. OK answers the three
// fields; nothing changes before that.
AppDialog {
    id: dialog

    // DeviceEditModel
    property QtObject model

    title: model ? model.name : ""

    Connections {
        target: dialog.model
        function onDismissRequested() {
            dialog.close()
        }
    }

    header: RowLayout {
        spacing: 5
        LayoutMirroring.enabled: shell.rightToLeft
        LayoutMirroring.childrenInherit: true
        Label {
            visible: dialog.model !== null && !dialog.model.editing
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.topMargin: 24
            Layout.bottomMargin: 8
            text: dialog.title
            font.pixelSize: 24
            wrapMode: Text.Wrap
            color: theme.onSurface
            textFormat: Text.PlainText
            Accessible.ignored: true
        }
        AppTextField {
            id: nameField
            visible: dialog.model !== null && dialog.model.editing
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.topMargin: 20
            Layout.bottomMargin: 8
            placeholderText: texts.tr.editDevice.title
            text: dialog.model ? dialog.model.fieldText : ""
            onAccepted: dialog.model.done(text)
        }
        AppButton {
            Layout.rightMargin: 16
            Layout.topMargin: 16
            iconName: dialog.model !== null && dialog.model.editing ? "check" : "edit"
            text: dialog.model !== null && dialog.model.editing ? texts.tr.editDevice.done : texts.tr.editDevice.title
            onClicked: {
                if (dialog.model.editing) {
                    dialog.model.done(nameField.text)
                } else {
                    dialog.model.startEditing()
                    nameField.forceActiveFocus()
                    nameField.selectAll()
                }
            }
        }
    }

    Label {
        Layout.fillWidth: true
        Layout.topMargin: 8
        text: texts.tr.editDevice.permissions
        color: theme.onSurfaceVariant
        textFormat: Text.PlainText
    }
    AppCheckRow {
        Layout.fillWidth: true
        boxAtStart: true
        text: texts.tr.editDevice.screenCapture + (dialog.model !== null && !dialog.model.captureAvailable ? " *" : "")
        enabled: dialog.model !== null && dialog.model.captureAvailable
        checked: dialog.model !== null && dialog.model.captureAvailable && dialog.model.allowCapture
        onToggled: dialog.model.allowCapture = checked
    }
    Label {
        visible: dialog.model !== null && !dialog.model.captureAvailable
        Layout.fillWidth: true
        Layout.leftMargin: 16
        text: texts.format(texts.tr.editDevice.unavailableOn, { platform: "Android" })
        font.pixelSize: 12
        color: theme.onSurfaceVariant
        textFormat: Text.PlainText
    }
    Divider {
        Layout.fillWidth: true
        Layout.preferredHeight: 16
    }
    AppSwitchRow {
        Layout.fillWidth: true
        text: texts.tr.editDevice.hideFromList
        checked: dialog.model !== null && dialog.model.hideDevice
        onToggled: dialog.model.hideDevice = checked
    }

    actions: [
        AppButton {
            text: texts.tr.common.cancel
            onClicked: dialog.close()
        },
        AppButton {
            text: texts.tr.common.ok
            variant: "filled"
            onClicked: dialog.answerWith(dialog.model.result(nameField.text))
        }
    ]
}
