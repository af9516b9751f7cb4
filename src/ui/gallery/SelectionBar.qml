import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrine.Common

// The bar while selecting: cancel, "n of m selected" with "Select all", and the actions: share and
// delete, or in the trash delete for good and restore.
Rectangle {
    id: bar

    property QtObject model: null

    implicitHeight: column.implicitHeight
    color: Qt.rgba(0, 0, 0, 0.8)

    // Taps on the bar stay on the bar.
    MouseArea {
        anchors.fill: parent
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 4
            AppIconButton {
                Layout.margins: 8
                iconName: "close"
                tooltip: texts.tr.common.cancel
                iconColor: "white"
                onClicked: bar.model.endSelection()
            }
            Label {
                text: bar.model ? bar.model.selectionText : ""
                color: "white"
                textFormat: Text.PlainText
                elide: Text.ElideRight
                Layout.maximumWidth: bar.width - 220
            }
            AppButton {
                text: texts.tr.gallery.selectAll
                overrideColor: theme.dark ? theme.primary : theme.inversePrimary
                font.underline: true
                onClicked: bar.model.selectAll()
            }
            Item {
                Layout.fillWidth: true
            }
        }
        Item {
            Layout.preferredHeight: 5
        }
        Flickable {
            Layout.fillWidth: true
            Layout.preferredHeight: buttons.implicitHeight + 10
            contentWidth: Math.max(width, buttons.implicitWidth + 20)
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            RowLayout {
                id: buttons
                anchors.centerIn: parent
                spacing: 10
                AppButton {
                    visible: bar.model && !bar.model.inTrash
                    Layout.minimumWidth: 150
                    Layout.minimumHeight: 50
                    text: texts.tr.gallery.share
                    iconName: "share"
                    overrideColor: "white"
                    enabled: bar.model && !bar.model.busy
                    onClicked: bar.model.shareSelected()
                }
                AppButton {
                    visible: bar.model && !bar.model.inTrash
                    Layout.minimumWidth: 150
                    Layout.minimumHeight: 50
                    text: texts.tr.gallery.delete
                    iconName: "delete_outline"
                    overrideColor: "white"
                    enabled: bar.model && !bar.model.busy
                    onClicked: bar.model.trashSelected()
                }
                AppButton {
                    visible: bar.model && bar.model.inTrash
                    Layout.minimumWidth: 150
                    Layout.minimumHeight: 50
                    text: texts.tr.gallery.deletePermanently
                    iconName: "delete_forever"
                    overrideColor: "white"
                    enabled: bar.model && !bar.model.busy
                    onClicked: bar.model.deleteSelected()
                }
                AppButton {
                    visible: bar.model && bar.model.inTrash
                    Layout.minimumWidth: 150
                    Layout.minimumHeight: 50
                    text: texts.tr.gallery.restore
                    iconName: "restore"
                    overrideColor: "white"
                    enabled: bar.model && !bar.model.busy
                    onClicked: bar.model.restoreSelected()
                }
            }
        }
        Item {
            Layout.preferredHeight: 20
        }
    }
}
