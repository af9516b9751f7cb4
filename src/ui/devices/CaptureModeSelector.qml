import QtQuick
import QtQuick.Layouts
import Kestrine.Common

// The capture mode as a pill of two segments, Screen and Window, named by their tooltips.
Rectangle {
    id: selector

    property int currentIndex: 0
    signal activated(int index)

    implicitWidth: 200
    implicitHeight: 100
    radius: 100
    color: theme.surfaceContainerHighest

    Row {
        anchors.fill: parent
        Repeater {
            model: [{ icon: "desktop_windows", text: texts.tr.capture.screen },
                    { icon: "web_asset", text: texts.tr.capture.window }]
            delegate: AppSegment {
                required property var modelData
                required property int index
                width: 100
                height: 100
                iconName: modelData.icon
                tooltip: modelData.text
                selected: selector.currentIndex === index
                onClicked: selector.activated(index)
            }
        }
    }
}
