import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrine.Common
import Kestrine.Dialogs

// "Lookup IP Address": an address with an optional port. A device that answers closes the dialog
// and is asked to pair; no answer shows "Failed to connect" and the dialog stays.
AppDialog {
    id: dialog

    // AddDeviceModel
    property QtObject model

    title: texts.tr.addDevice.lookupIpAddress

    onOpened: field.forceActiveFocus()

    Connections {
        target: dialog.model
        function onCloseRequested() {
            dialog.close()
        }
    }

    Label {
        Layout.fillWidth: true
        text: texts.format(texts.tr.addDevice.portOptional, { port: dialog.model ? dialog.model.port : 0 })
        color: theme.onSurfaceVariant
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
    AppTextField {
        id: field
        Layout.fillWidth: true
        Layout.topMargin: 10
        placeholderText: texts.tr.addDevice.ipHint
        enabled: dialog.model !== null && !dialog.model.busy
        inputMethodHints: Qt.ImhNoPredictiveText
        onAccepted: dialog.model.submit(field.text)
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 10
        visible: dialog.model !== null && dialog.model.failed
        spacing: 8
        Icon {
            name: "error"
            size: 24
            color: theme.error
        }
        Label {
            Layout.fillWidth: true
            text: texts.tr.addDevice.failedToConnect
            color: theme.error
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
    }

    actions: [
        AppButton {
            text: texts.tr.common.cancel
            onClicked: dialog.close()
        },
        AppButton {
            text: texts.tr.common.add
            variant: "filled"
            enabled: dialog.model !== null && !dialog.model.busy
            onClicked: dialog.model.submit(field.text)
        }
    ]
}
