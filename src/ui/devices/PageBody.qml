import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrine.Common

// A page's scrolling body: one column, centred and at most 540 wide, padded by `compactPadding`
// below 700 px of window width and `widePadding` from there on. It bounces at its ends; with
// `pullToRefresh`, pulling its top down past the indicator asks for a refresh, which does not
// hold the indicator (it closes at once).
Flickable {
    id: body

    property real compactPadding: 0
    property real widePadding: 10
    property bool pullToRefresh: false
    default property alias content: column.data
    readonly property real padding: shell.isCompact(Window.width) ? compactPadding : widePadding
    readonly property real pullDistance: Math.max(0, -contentY)

    signal refreshRequested()

    clip: true
    contentWidth: width
    contentHeight: Math.max(column.implicitHeight + 2 * padding, height)
    boundsBehavior: Flickable.DragAndOvershootBounds
    // Always vertical: by default a body shorter than the page would not move at all, and the
    // pull that refreshes a short list of devices would never start.
    flickableDirection: Flickable.VerticalFlick

    onDragEnded: if (pullToRefresh && pullDistance >= 80) refreshRequested()

    ColumnLayout {
        id: column
        width: Math.min(540, body.width - 2 * body.padding)
        x: (body.width - width) / 2
        y: body.padding
        spacing: 0
    }

    // The pull's indicator: 40 px below the top once pulled far enough.
    Rectangle {
        visible: body.pullToRefresh && body.pullDistance > 0
        parent: body
        width: 40
        height: 40
        radius: 20
        x: (body.width - width) / 2
        y: Math.min(body.pullDistance, 80) - 40 + 40 * Math.min(1, body.pullDistance / 80)
        color: theme.surfaceContainerHigh
        opacity: Math.min(1, body.pullDistance / 80)
        Accessible.ignored: true
        Icon {
            anchors.centerIn: parent
            name: "refresh"
            size: 24
            rotation: 360 * Math.min(1, body.pullDistance / 80)
            color: theme.primary
        }
    }
}
