import QtQuick
import QtQuick.Controls
import Kestrine.Common

// One square of the grid: the thumbnail cropped to cover inside a 12 px margin, fading in once
// decoded; the check box while selecting. A new revision of the picture loads behind the shown
// one and replaces it once ready, so the tile never blanks.
AppImageTile {
    id: tile

    required property int index
    required property string fileName
    required property url thumbnail
    required property bool selected
    property bool selectionMode: false
    signal tapped()
    signal held()

    name: fileName
    selectable: selectionMode
    checked: selected
    onClicked: tapped()
    onLongPressed: held()

    property bool firstShown: true
    readonly property Image shownPicture: firstShown ? first : second

    onThumbnailChanged: (firstShown ? second : first).source = thumbnail

    Rectangle {
        id: box
        anchors.fill: parent
        anchors.margins: 12
        color: theme.onSurfaceVariant
        opacity: tile.shownPicture.status === Image.Ready ? 1 : 0
        visible: tile.shownPicture.status !== Image.Error
        Behavior on opacity { NumberAnimation { duration: 350; easing.type: Easing.Linear } }
        clip: true

        Image {
            id: first
            anchors.fill: parent
            visible: tile.firstShown
            source: tile.thumbnail
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            sourceSize.width: 500
            onStatusChanged: if (status === Image.Ready && !tile.firstShown && source === tile.thumbnail) tile.firstShown = true
        }
        Image {
            id: second
            anchors.fill: parent
            visible: !tile.firstShown
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            sourceSize.width: 500
            onStatusChanged: if (status === Image.Ready && tile.firstShown && source === tile.thumbnail) tile.firstShown = false
        }
    }

    Icon {
        anchors.centerIn: parent
        visible: tile.shownPicture.status === Image.Error
        name: "block"
        size: 80
        color: theme.onSurfaceVariant
    }

    Rectangle {
        visible: tile.selectionMode
        x: tile.mirrored ? tile.width - width - 5 : 5
        y: 5
        width: 24
        height: 24
        radius: 24
        color: theme.secondary
        Icon {
            anchors.centerIn: parent
            name: tile.selected ? "check_box" : "check_box_outline_blank"
            size: 20
            color: theme.onSecondary
        }
    }
}
