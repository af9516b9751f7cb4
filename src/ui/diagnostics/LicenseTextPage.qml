import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrine.Common

// One library's licence as its copyright file gives it.
AppPage {
    id: page

    property string licenseText

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: body.implicitHeight + 30
        boundsBehavior: Flickable.StopAtBounds

        Label {
            id: body
            x: Math.max(15, (flick.width - 640) / 2)
            y: 15
            width: Math.min(640, flick.width - 30)
            text: page.licenseText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: "monospace"
            font.pixelSize: 12
            color: theme.onSurface
        }
    }
}
