import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrine.Common

// The gallery tab: filter chips by source and the trash, a grid of square thumbnails, the trash's
// header, the empty states and the selection bar. The filter row and the trash header are the
// grid's header: a grid inside a Flickable would make every tile at once.
Item {
    id: page

    // GalleryPageModel
    property QtObject model: null
    readonly property bool compact: shell.isCompact(Window.width)
    readonly property int columns: page.model ? (page.model.zoomed, page.model.columnsFor(Window.width)) : 2
    readonly property int sidePadding: 15

    GridView {
        id: grid
        anchors.fill: parent
        anchors.leftMargin: page.sidePadding
        anchors.rightMargin: page.sidePadding
        clip: true
        model: page.model
        cellWidth: Math.floor(width / page.columns)
        cellHeight: cellWidth
        bottomMargin: page.model && page.model.selectionMode ? 140 : 15
        cacheBuffer: cellHeight
        boundsBehavior: Flickable.StopAtBounds

        header: Column {
            width: grid.width
            FilterRow {
                width: parent.width
                model: page.model
                pageFlick: grid
            }
            Item {
                visible: page.model && page.model.inTrash
                width: parent.width
                height: visible ? trashHeader.implicitHeight + 20 : 0
                Flow {
                    id: trashHeader
                    width: parent.width
                    spacing: 10
                    Label {
                        width: Math.min(implicitWidth, parent.width)
                        topPadding: 8
                        bottomPadding: 8
                        text: texts.tr.gallery.trashRetentionNote
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        color: theme.onSurfaceVariant
                    }
                    AppButton {
                        visible: page.model && page.model.count > 0
                        text: texts.tr.gallery.emptyTrashNow
                        onClicked: page.model.emptyTrash()
                    }
                }
                Divider {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 20
                }
            }
        }

        delegate: GalleryTile {
            width: grid.cellWidth
            height: grid.cellHeight
            selectionMode: page.model.selectionMode
            onTapped: page.model.tap(index)
            onHeld: page.model.longPress(index)
        }
    }

    // The empty states, below the filter row.
    Column {
        visible: page.model !== null && page.model.count === 0
        anchors.horizontalCenter: parent.horizontalCenter
        y: (grid.headerItem ? grid.headerItem.height : 0) + (page.height - (grid.headerItem ? grid.headerItem.height : 0) - height) / 2
        spacing: 16
        Icon {
            visible: page.model && !page.model.inTrash
            anchors.horizontalCenter: parent.horizontalCenter
            name: "photo_library"
            size: 128
            color: theme.outline
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: page.model && page.model.inTrash ? texts.tr.gallery.empty : texts.tr.gallery.emptyTitle
            color: theme.outline
            font.pixelSize: 16
        }
    }

    SelectionBar {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: page.model !== null && page.model.selectionMode
        model: page.model
    }
}
