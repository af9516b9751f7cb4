import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrine.Common

// The bottom navigation bar of the compact layout: one destination per tab.
ToolBar {
    id: bar

    // HomeViewModel
    property QtObject model
    readonly property var tabLabels: [texts.tr.capture.title, texts.tr.gallery.title, texts.tr.devicesPage.title]
    readonly property var tabGlyphs: ["photo_camera", "photo_library", "devices"]

    height: 80
    padding: 0
    Accessible.role: Accessible.PageTabList
    Accessible.name: texts.tr.common.navigationBar

    background: Rectangle {
        color: theme.surfaceContainer
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0
        Repeater {
            model: 3
            NavBarItem {
                required property int index
                Layout.fillWidth: true
                Layout.fillHeight: true
                text: bar.tabLabels[index]
                iconName: bar.tabGlyphs[index]
                selected: bar.model.currentTab === index
                onClicked: bar.model.switchHomeTab(index)
            }
        }
    }
}
