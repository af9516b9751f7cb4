import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrine.Common

// "Show": a menu of device types, each ticked while its devices are shown. A tap flips the entry
// and leaves the menu open; This Device (desktop only) stands after a divider.
AppIconButton {
    id: button

    // DeviceType indexes: those hidden, and those offered in order.
    property var hiddenTypes: []
    property var types: []

    signal typeToggled(int type)

    iconName: "filter_list"
    tooltip: texts.tr.devicesPage.show
    iconColor: theme.onSurfaceVariant
    onClicked: menu.open()

    AppMenu {
        id: menu
        y: button.height
        x: button.mirrored ? 0 : button.width - width
        margins: 8

        ColumnLayout {
            width: Math.max(implicitWidth, 200)
            spacing: 0
            LayoutMirroring.enabled: shell.rightToLeft
            LayoutMirroring.childrenInherit: true

            Repeater {
                model: button.types
                delegate: ColumnLayout {
                    id: entry
                    required property int modelData
                    Layout.fillWidth: true
                    spacing: 0
                    Divider {
                        visible: entry.modelData === 6
                        Layout.fillWidth: true
                        Layout.preferredHeight: 16
                    }
                    AppCheckRow {
                        Layout.fillWidth: true
                        boxAtStart: true
                        text: texts.tr.deviceTypes[entry.modelData]
                        checked: button.hiddenTypes.indexOf(entry.modelData) < 0
                        onToggled: button.typeToggled(entry.modelData)
                    }
                }
            }
        }
    }
}
