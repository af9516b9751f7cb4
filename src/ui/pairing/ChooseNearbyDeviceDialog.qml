import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrine.Common
import Kestrine.Devices
import Kestrine.Dialogs

// "Add Device": the nearby devices that are not paired yet, found by a scan that starts when the
// dialog opens; a tap asks one to pair. "Lookup IP Address" goes on to the address dialog.
AppDialog {
    id: dialog

    // NearbyChooserModel
    property QtObject model

    title: texts.tr.unpairedDevices.title

    onOpened: Qt.callLater(function() { if (dialog.model) dialog.model.dialogShown() })

    Connections {
        target: dialog.model
        function onCloseRequested() {
            dialog.close()
        }
    }

    headerActions: [
        ScanButton {
            scanning: dialog.model !== null && dialog.model.scanning
            onClicked: dialog.model.rescan()
        }
    ]

    Label {
        Layout.fillWidth: true
        Layout.topMargin: 16
        Layout.bottomMargin: 16
        visible: dialog.model !== null && dialog.model.devices.count === 0
        text: texts.tr.unpairedDevices.noUnpairedDevices
        color: theme.onSurfaceVariant
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
    }

    Repeater {
        model: dialog.model ? dialog.model.devices : null
        delegate: AppListRow {
            id: row
            required property int index
            required property string name
            required property int deviceType
            Layout.fillWidth: true
            text: name
            iconName: glyph.name
            onClicked: dialog.model.choose(index)
            // Only its glyph name is used: the type's glyph as every screen draws it.
            DeviceGlyph {
                id: glyph
                visible: false
                deviceType: row.deviceType
            }
        }
    }

    Divider {
        Layout.fillWidth: true
    }

    AppListRow {
        Layout.fillWidth: true
        iconName: "search"
        text: texts.tr.unpairedDevices.lookupIpAddress
        onClicked: dialog.model.lookupAddress()
    }

    actions: [
        AppButton {
            text: texts.tr.common.cancel
            onClicked: dialog.close()
        }
    ]
}
