import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrine.Common

// Another device asks to pair: who asks (its type, name, address and the start of its
// fingerprint), Approve, Decline, and editing what approval will store. Leaving the page any other
// way declines (the model answers when it goes); the page stays when everything else above the
// home page closes, and closes itself once the request ended.
AppPage {
    id: page

    // The height below the app bar decides: the regular sizes need about 580 of it.
    readonly property bool compact: scroll.height < 587

    keepOnPopToHome: true
    title: ""
    Accessible.name: texts.tr.pairingRequest.title

    function close() {
        const view = page.StackView.view
        if (view && view.currentItem === page)
            navigator.pop()
    }

    Connections {
        target: page.model
        function onCloseRequested() {
            page.close()
        }
    }

    Flickable {
        id: scroll
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 30
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ColumnLayout {
            id: column
            x: (scroll.width - width) / 2
            y: 15
            width: Math.min(540, scroll.width - 30)
            // The whole height below the app bar, the items spread over it.
            height: Math.max(implicitHeight, scroll.height - 30)
            // Gaps between the items, none around the two flexible spaces.
            readonly property real gap: page.compact ? 10 : 15
            spacing: 0
            LayoutMirroring.enabled: shell.rightToLeft
            LayoutMirroring.childrenInherit: true

            Label {
                Layout.fillWidth: true
                text: texts.tr.pairingRequest.title
                font.pixelSize: page.compact ? 16 : 22
                font.weight: page.compact ? Font.Medium : Font.Normal
                color: theme.onSurface
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }

            Item {
                Layout.fillHeight: true
            }

            DeviceGlyph {
                Layout.alignment: Qt.AlignHCenter
                deviceType: page.model ? page.model.deviceType : 5
                size: page.compact ? 80 : 140
                color: theme.onSurfaceVariant
            }
            Label {
                Layout.fillWidth: true
                Layout.topMargin: column.gap
                text: page.model ? page.model.name : ""
                font.pixelSize: page.compact ? 28 : 32
                color: theme.onSurface
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            // The address, and the start of the fingerprint that tells devices of one name apart.
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: column.gap
                spacing: 12
                Label {
                    Layout.alignment: Qt.AlignBaseline
                    text: page.model ? page.model.ip : ""
                    font.pixelSize: page.compact ? 14 : 16
                    color: theme.onSurfaceVariant
                    textFormat: Text.PlainText
                }
                Label {
                    Layout.alignment: Qt.AlignBaseline
                    text: page.model ? page.model.fingerprintText : ""
                    font.pixelSize: 12
                    font.family: "monospace"
                    color: theme.onSurfaceVariant
                    textFormat: Text.PlainText
                }
            }

            Item {
                Layout.fillHeight: true
            }

            AppButton {
                Layout.alignment: Qt.AlignHCenter
                text: texts.tr.pairingRequest.editName
                iconName: "edit"
                font.pixelSize: page.compact ? 14 : 16
                enabled: page.model !== null && !page.model.busy
                onClicked: page.model.editName()
            }
            AppButton {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: page.compact ? 200 : 280
                Layout.preferredHeight: page.compact ? 70 : 100
                Layout.topMargin: column.gap
                variant: "filled"
                overrideContainer: "#4CAF50"
                overrideColor: "white"
                iconName: "check"
                iconSize: page.compact ? 28 : 40
                font.pixelSize: page.compact ? 18 : 22
                text: texts.tr.pairingRequest.approve
                enabled: page.model !== null && !page.model.busy
                onClicked: page.model.approve()
            }
            AppButton {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: page.compact ? 200 : 280
                Layout.preferredHeight: page.compact ? 70 : 100
                Layout.topMargin: column.gap
                variant: "filled"
                overrideContainer: "#F44336"
                overrideColor: "white"
                iconName: "close"
                iconSize: page.compact ? 28 : 40
                font.pixelSize: page.compact ? 18 : 22
                text: texts.tr.pairingRequest.decline
                enabled: page.model !== null && !page.model.busy
                onClicked: page.model.decline()
            }
        }
    }
}
