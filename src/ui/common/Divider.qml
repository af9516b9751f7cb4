import QtQuick

// A thin line across its width with a given inset at both ends; `height` is the space it takes.
Item {
    property real inset: 0

    implicitHeight: 1
    Accessible.ignored: true

    Rectangle {
        x: parent.inset
        width: parent.width - 2 * parent.inset
        height: 1
        anchors.verticalCenter: parent.verticalCenter
        color: theme.outlineVariant
    }
}
