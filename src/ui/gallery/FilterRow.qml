import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrine.Common

// The chips: "All" (or the hint while the gallery is empty), one per source, and the trash. It
// scrolls sideways; the wheel over it moves it sideways only.
Flickable {
    id: row

    property QtObject model: null
    // The page's grid, held still while the wheel scrolls the row.
    property Flickable pageFlick: null

    implicitHeight: chips.implicitHeight + 30
    contentWidth: chips.implicitWidth + 22
    contentHeight: height
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    WheelHandler {
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        onWheel: (event) => {
            const max = Math.max(0, row.contentWidth - row.width)
            if (max <= 0)
                return
            const delta = event.angleDelta.y !== 0 ? event.angleDelta.y : event.angleDelta.x
            row.contentX = Math.min(max, Math.max(0, row.contentX - delta))
            event.accepted = true
        }
    }

    RowLayout {
        id: chips
        x: 15
        y: 15
        spacing: 8
        LayoutMirroring.enabled: shell.rightToLeft

        AppChip {
            visible: row.model && row.model.showAllChip
            text: row.model && row.model.hasSources ? texts.tr.gallery.all : texts.tr.gallery.emptyHint
            chosen: row.model && row.model.filter === -1
            onClicked: row.model.selectFilter(-1)
        }
        Repeater {
            model: row.model ? row.model.sources : []
            AppChip {
                required property var modelData
                required property int index
                text: modelData.label
                iconName: modelData.deviceType >= 0
                          ? ["phone_android", "phone_iphone", "laptop_mac", "desktop_windows", "computer",
                             "device_unknown", "devices"][modelData.deviceType] : ""
                chosen: row.model.filter === index
                onClicked: row.model.selectFilter(index)
            }
        }
        Rectangle {
            Layout.preferredWidth: 1
            Layout.preferredHeight: 32
            color: theme.outlineVariant
        }
        AppChip {
            text: texts.tr.gallery.trash
            iconName: "delete_outline"
            chosen: row.model && row.model.filter === -2
            onClicked: row.model.openTrash()
        }
    }
}
