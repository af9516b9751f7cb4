import QtQuick
import QtQuick.Controls

// A placeholder for a text: a box with corners rounded 5 exactly as large as the text would be,
// the text itself invisible.
Rectangle {
    id: box

    property string text
    property real fontSize: 14

    implicitWidth: label.implicitWidth + 10
    implicitHeight: label.implicitHeight
    radius: 5
    Accessible.ignored: true

    Label {
        id: label
        x: 5
        width: Math.min(implicitWidth, box.width - 10)
        text: box.text
        font.pixelSize: box.fontSize
        color: "transparent"
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
}
