import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrine.Common

// The libraries the program is built with; each opens its licence.
AppPage {
    id: page

    title: texts.tr.about.licenses

    ListView {
        id: list
        anchors.fill: parent
        anchors.topMargin: 8
        clip: true
        model: page.model.licenses
        boundsBehavior: Flickable.StopAtBounds
        delegate: AppListRow {
            required property int index
            required property var modelData
            x: Math.max(15, (list.width - 540) / 2)
            width: Math.min(540, list.width - 30)
            iconName: "description"
            text: modelData.name
            onClicked: page.model.open(index)
        }
    }
}
