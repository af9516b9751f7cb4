import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrine.Common

// One of each interactive control of the kit, counting what reaches its handlers.
Item {
    id: root
    width: 600
    height: 1200

    property var counts: ({})
    function count(name) {
        const next = Object.assign({}, counts)
        next[name] = (next[name] || 0) + 1
        counts = next
    }

    ColumnLayout {
        anchors.fill: parent
        AppButton { objectName: "button"; text: "Save"; onClicked: root.count("button") }
        AppButton { objectName: "disabledButton"; text: "Disabled"; enabled: false; onClicked: root.count("disabledButton") }
        AppIconButton { objectName: "iconButton"; iconName: "settings"; tooltip: "Settings"; onClicked: root.count("iconButton") }
        AppFab { objectName: "fab"; iconName: "tune"; tooltip: "Capture Options"; onClicked: root.count("fab") }
        AppSwitch { objectName: "switch"; text: "Include cursor"; onToggled: root.count("switch") }
        AppCheckBox { objectName: "checkBox"; text: "Screen capture"; onToggled: root.count("checkBox") }
        AppRadioButton { objectName: "radio"; text: "Dark"; onToggled: root.count("radio") }
        AppSwitchRow { objectName: "switchRow"; text: "Quick preview"; Layout.fillWidth: true; onToggled: root.count("switchRow") }
        AppCheckRow { objectName: "checkRow"; text: "Allow"; Layout.fillWidth: true; onToggled: root.count("checkRow") }
        AppCheckRow { objectName: "checkRowBoxFirst"; text: "Screen capture first"; boxAtStart: true; Layout.fillWidth: true }
        AppRadioRow { objectName: "radioRow"; text: "Deutsch"; Layout.fillWidth: true; onClicked: root.count("radioRow") }
        AppListRow { objectName: "listRow"; text: "Language"; subtitle: "System"; iconName: "translate"; Layout.fillWidth: true; onClicked: root.count("listRow") }
        NavEntry { objectName: "navEntry"; text: "Gallery"; iconName: "photo_library"; isTab: true; Layout.fillWidth: true; onClicked: root.count("navEntry") }
        NavBarItem { objectName: "navBarItem"; text: "Devices"; iconName: "devices"; onClicked: root.count("navBarItem") }
        AppIconTab { objectName: "iconTab"; iconName: "info"; tooltip: "System info"; onClicked: root.count("iconTab") }
        AppCard { objectName: "card"; accessibleName: "device-b"; implicitWidth: 100; implicitHeight: 40; onClicked: root.count("card") }
        AppSegment { objectName: "segment"; iconName: "web_asset"; tooltip: "Window"; onClicked: root.count("segment") }
        AppIconButton { objectName: "labelledIconButton"; iconName: "monitor"; label: "2:"; tooltip: "Monitor"; onClicked: root.count("labelledIconButton") }
        AppColorSwatch { objectName: "swatch"; color: "#2196F3"; tooltip: "#2196F3"; onClicked: root.count("swatch") }
        AppChip { objectName: "chip"; text: "Trash"; iconName: "delete_outline"; onClicked: root.count("chip") }
        AppImageTile { objectName: "tile"; name: "Shot #1.png"; implicitWidth: 40; implicitHeight: 40; onClicked: root.count("tile") }
        AppTextField { objectName: "textField"; placeholderText: "IP range"; Layout.fillWidth: true }
    }

    AppMenu {
        id: menu
        objectName: "menu"
        AppMenuItem { objectName: "menuItem"; text: "Copy"; onTriggered: root.count("menuItem") }
    }
    function openMenu() { menu.open() }
}
