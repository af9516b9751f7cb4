import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrine.Common

// The destinations of the navigation drawer (compact) and of the side panel (wide): the three
// tabs, Settings, About and, on a server problem in the side panel, Restart Server. Indexes are
// those of HomeViewModel.openHomeDestination.
ColumnLayout {
    id: entries

    // HomeViewModel
    property QtObject model
    property bool showRestart: false
    readonly property var tabLabels: [texts.tr.capture.title, texts.tr.gallery.title, texts.tr.devicesPage.title]
    readonly property var tabGlyphs: ["photo_camera", "photo_library", "devices"]

    spacing: 0

    Repeater {
        model: 3
        NavEntry {
            required property int index
            Layout.fillWidth: true
            isTab: true
            text: entries.tabLabels[index]
            iconName: entries.tabGlyphs[index]
            selected: entries.model.currentTab === index
            onClicked: entries.model.openHomeDestination(index)
        }
    }
    Divider {
        Layout.fillWidth: true
        Layout.preferredHeight: 36
        inset: 28
    }
    NavEntry {
        Layout.fillWidth: true
        text: texts.tr.settings.title
        iconName: "settings"
        onClicked: entries.model.openHomeDestination(3)
    }
    NavEntry {
        Layout.fillWidth: true
        text: texts.tr.about.title
        iconName: "info"
        mirrorIcon: true
        onClicked: entries.model.openHomeDestination(4)
    }
    Divider {
        visible: entries.showRestart
        Layout.fillWidth: true
        Layout.preferredHeight: 36
        inset: 28
    }
    NavEntry {
        visible: entries.showRestart
        Layout.fillWidth: true
        text: texts.tr.server.restart
        iconName: "restart_alt"
        warning: true
        onClicked: entries.model.openHomeDestination(5)
    }
}
