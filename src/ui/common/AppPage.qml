import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// A page pushed over the home page: an app bar with the back button and the title, then the
// page's content. `model` is the page's view model, which the page owns.
Page {
    id: page

    property QtObject model: null
    // Stays when everything above the home page closes but a pairing request waits for an answer.
    property bool keepOnPopToHome: false
    // Items placed at the end of the app bar.
    default property alias content: body.data
    property alias actions: actionRow.data

    background: Rectangle {
        color: theme.surface
    }

    header: ToolBar {
        Material.background: theme.surface
        Material.elevation: 0
        height: 64
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            spacing: 8
            AppIconButton {
                iconName: "arrow_back"
                tooltip: shell.backLabel
                mirrorIcon: true
                iconColor: theme.onSurface
                onClicked: navigator.pop()
            }
            Label {
                Layout.fillWidth: true
                text: page.title
                font.pixelSize: 22
                color: theme.onSurface
                elide: Text.ElideRight
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
            }
            RowLayout {
                id: actionRow
                spacing: 0
            }
        }
    }

    Item {
        id: body
        anchors.fill: parent
    }
}
