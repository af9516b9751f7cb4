import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A titled card of setting rows.
ColumnLayout {
    id: section

    property string title
    default property alias rows: card.data

    spacing: 8

    Label {
        Layout.leftMargin: 4
        visible: section.title !== ""
        text: section.title
        font.pixelSize: 16
        font.weight: Font.Medium
        color: theme.primary
        textFormat: Text.PlainText
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: card.implicitHeight + 16
        radius: 16
        color: theme.surfaceContainerLow

        ColumnLayout {
            id: card
            y: 8
            width: parent.width
            spacing: 0
        }
    }
}
