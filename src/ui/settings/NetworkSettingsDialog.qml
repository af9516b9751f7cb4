import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrine.Common
import Kestrine.Dialogs

// The TCP port, multicast discovery with its group (and port), and the address scan with its
// range. OK or Enter in any field saves them together and answers the port; Cancel answers
// nothing.
AppDialog {
    id: dialog

    // NetworkSettingsModel
    property QtObject model
    property bool multicastOn: model ? model.multicastScan : true
    property bool scanOn: model ? model.fullNetScan : true

    title: texts.tr.networkSettings.title

    function save() {
        const port = dialog.model.save(portField.text, multicastField.text, rangeField.text, dialog.multicastOn,
                                       dialog.scanOn)
        if (port >= 0)
            dialog.answerWith(port)
    }

    onOpened: portField.forceActiveFocus()

    headerActions: [
        AppButton {
            text: texts.tr.settings.updateFirewallRules
            onClicked: dialog.model.updateFirewallRules(portField.text, multicastField.text)
        }
    ]

    // The field's name above it, as the switches name the fields below them: once a port is
    // typed, its hint is gone.
    Label {
        Layout.fillWidth: true
        Layout.topMargin: 8
        Layout.bottomMargin: 8
        text: texts.tr.networkSettings.port
        horizontalAlignment: Text.AlignLeft
        color: theme.onSurface
        textFormat: Text.PlainText
        Accessible.ignored: true // the field carries the name
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        AppTextField {
            id: portField
            Layout.fillWidth: true
            text: dialog.model ? dialog.model.port : ""
            placeholderText: texts.tr.networkSettings.portHint
            // Any digits: the save reads what is typed, empty or too large included.
            validator: RegularExpressionValidator { regularExpression: /[0-9]{0,5}/ }
            inputMethodHints: Qt.ImhDigitsOnly
            Accessible.name: texts.tr.networkSettings.port
            Accessible.description: texts.tr.networkSettings.portHelp
            onAccepted: dialog.save()
        }
        HelpTooltip {
            text: texts.tr.networkSettings.portHelp
        }
    }

    Item { implicitHeight: 15 }

    AppSwitchRow {
        Layout.fillWidth: true
        leftPadding: 0
        rightPadding: 0
        text: texts.tr.networkSettings.multicastDiscovery
        checked: dialog.multicastOn
        onToggled: dialog.multicastOn = checked
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        AppTextField {
            id: multicastField
            Layout.fillWidth: true
            enabled: dialog.multicastOn
            text: dialog.model ? dialog.model.multicast : ""
            placeholderText: texts.tr.networkSettings.multicastHint
            Accessible.description: texts.tr.networkSettings.multicastHelp
            onAccepted: dialog.save()
        }
        HelpTooltip {
            text: texts.tr.networkSettings.multicastHelp
        }
    }

    Item { implicitHeight: 15 }

    AppSwitchRow {
        Layout.fillWidth: true
        leftPadding: 0
        rightPadding: 0
        text: texts.tr.networkSettings.networkScan
        checked: dialog.scanOn
        onToggled: dialog.scanOn = checked
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        AppTextField {
            id: rangeField
            Layout.fillWidth: true
            enabled: dialog.scanOn
            text: dialog.model ? dialog.model.ipRange : ""
            placeholderText: texts.tr.networkSettings.ipRangeHint
            Accessible.description: texts.tr.networkSettings.ipRangeHelp
            onAccepted: dialog.save()
        }
        HelpTooltip {
            text: texts.tr.networkSettings.ipRangeHelp
        }
    }

    Item { implicitHeight: 5 }

    actions: [
        AppButton {
            text: texts.tr.common.cancel
            onClicked: dialog.close()
        },
        AppButton {
            text: texts.tr.common.ok
            variant: "filled"
            onClicked: dialog.save()
        }
    ]
}
