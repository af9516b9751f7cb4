import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material.impl
import QtQuick.Layouts
import Kestrine.Common

// The devices tab: the paired devices as tiles in their order. A tap opens a tile for editing,
// its Delete button removes it (after a confirmation); the handle at its end drags it to another
// place, and Ctrl+Up/Down moves a focused tile. Tiles are rounded and padded only when the
// window is wider than 540 px.
Item {
    id: page

    // DevicesPageModel
    property QtObject model
    readonly property bool wide: Window.width > 540
    readonly property real sidePadding: wide ? 15 : 0
    readonly property real endPadding: wide && Window.width >= 700 ? 15 : 0

    Label {
        anchors.centerIn: parent
        visible: list.count === 0
        text: texts.tr.capture.noPairedDevices
        color: theme.onSurfaceVariant
        font.pixelSize: 16
        textFormat: Text.PlainText
    }

    ListView {
        id: list
        objectName: "devicesList"
        // The side padding narrows the list itself: margins changed at run time would leave the
        // list scrolled sideways by the old margin.
        width: Math.min(540, parent.width) - 2 * page.sidePadding
        height: parent.height
        anchors.horizontalCenter: parent.horizontalCenter
        visible: count > 0
        clip: true
        model: page.model.devices
        spacing: page.wide ? 10 : 2
        header: Item { height: page.endPadding }
        footer: Item { height: page.endPadding + 80 } // room below the floating button
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: false
        Accessible.role: Accessible.List

        moveDisplaced: Transition {
            NumberAnimation { properties: "y"; duration: 150; easing.type: Easing.OutCubic }
        }

        delegate: DropArea {
            id: slot

            required property int index
            required property string fingerprint
            required property string name
            required property int deviceType

            width: list.width
            height: tile.implicitHeight
            keys: ["kestrine-device-tile"]

            onEntered: (drag) => {
                const from = drag.source.visualIndex
                if (from !== slot.index)
                    page.model.moveTo(from, slot.index)
            }

            AppCard {
                id: tile

                readonly property int visualIndex: slot.index
                readonly property bool dragging: handle.drag.active

                width: slot.width
                implicitHeight: row.implicitHeight + 24
                height: implicitHeight
                anchors.horizontalCenter: slot.horizontalCenter
                anchors.verticalCenter: slot.verticalCenter
                radius: page.wide ? 15 : 0
                color: dragging ? theme.secondaryContainer : theme.surfaceContainerLow
                accessibleName: slot.name
                z: dragging ? 2 : 0
                layer.enabled: dragging
                layer.effect: ElevationEffect {
                    elevation: 6
                }

                Drag.active: dragging
                Drag.source: tile
                Drag.keys: ["kestrine-device-tile"]
                Drag.hotSpot.x: width / 2
                Drag.hotSpot.y: height / 2

                onClicked: {
                    list.currentIndex = slot.index
                    page.model.edit(slot.index)
                }
                Keys.onPressed: (event) => {
                    if (!(event.modifiers & Qt.ControlModifier))
                        return
                    if (event.key !== Qt.Key_Up && event.key !== Qt.Key_Down)
                        return
                    event.accepted = true
                    list.currentIndex = page.model.moveBy(slot.index, event.key === Qt.Key_Up ? -1 : 1)
                    list.positionViewAtIndex(list.currentIndex, ListView.Contain)
                }
                onActiveFocusChanged: if (activeFocus) list.currentIndex = slot.index

                states: State {
                    when: tile.dragging
                    ParentChange {
                        target: tile
                        parent: list
                    }
                    AnchorChanges {
                        target: tile
                        anchors.horizontalCenter: undefined
                        anchors.verticalCenter: undefined
                    }
                }

                RowLayout {
                    id: row
                    x: tile.mirrored ? 36 : 16
                    y: 12
                    width: tile.width - 16 - 36
                    spacing: 16
                    LayoutMirroring.enabled: shell.rightToLeft
                    DeviceGlyph {
                        deviceType: slot.deviceType
                        size: 40
                        color: theme.onSurfaceVariant
                    }
                    Label {
                        Layout.fillWidth: true
                        text: slot.name
                        font.pixelSize: 16
                        color: theme.onSurface
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        maximumLineCount: 2
                        textFormat: Text.PlainText
                        Accessible.ignored: true
                    }
                    AppIconButton {
                        iconName: "delete"
                        tooltip: texts.tr.common.delete
                        iconColor: theme.onSurfaceVariant
                        onClicked: page.model.remove(slot.index)
                    }
                }

                // The drag handle in the tile's end padding.
                MouseArea {
                    id: handle
                    width: 36
                    height: tile.height
                    x: tile.mirrored ? 0 : tile.width - width
                    cursorShape: Qt.OpenHandCursor
                    drag.target: tile
                    drag.axis: Drag.YAxis
                    drag.threshold: 4
                    // The list would take a vertical drag for a scroll.
                    preventStealing: true
                    Accessible.ignored: true
                    onPressed: page.model.startDrag(slot.index)
                    onReleased: page.model.drop()
                    onCanceled: page.model.drop()

                    Icon {
                        anchors.centerIn: parent
                        name: "drag_handle"
                        size: 20
                        color: theme.onSurfaceVariant
                    }
                }
            }
        }
    }
}
