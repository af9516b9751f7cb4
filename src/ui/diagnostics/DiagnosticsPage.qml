import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrine.Common

// The network log (live: it follows new lines while the reader is at its end, and keeps the
// reader's line otherwise) and this device's information, on two tabs.
AppPage {
    id: page

    property int tab: 0
    readonly property real bodyWidth: Math.min(540, width - 30)
    readonly property real bodyX: Math.max(15, (width - 540) / 2)

    title: texts.tr.networkLog.title

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Row {
            Layout.alignment: Qt.AlignHCenter
            AppIconTab {
                iconName: "receipt_long"
                tooltip: texts.tr.networkLog.title
                selected: page.tab === 0
                onClicked: page.tab = 0
            }
            AppIconTab {
                iconName: "info"
                tooltip: texts.tr.networkLog.systemInfo
                selected: page.tab === 1
                onClicked: page.tab = 1
            }
        }
        Divider {
            Layout.fillWidth: true
        }

        StackLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: page.tab

            // The log.
            Item {
                ListView {
                    id: logView
                    // Follows the end while the reader is there; a reader who scrolled up stays.
                    property bool follow: true

                    x: page.bodyX
                    width: page.bodyWidth
                    anchors.top: parent.top
                    anchors.bottom: logButtons.top
                    anchors.topMargin: 20
                    anchors.bottomMargin: 20
                    clip: true
                    visible: !page.model.logEmpty
                    model: page.model.log
                    spacing: 2
                    boundsBehavior: Flickable.StopAtBounds
                    onMovementEnded: follow = atYEnd
                    Component.onCompleted: Qt.callLater(positionViewAtEnd)

                    delegate: RowLayout {
                        required property string prefix
                        required property string text
                        width: logView.width
                        // The time's trailing space parts them left to right only.
                        spacing: shell.rightToLeft ? 4 : 0
                        LayoutMirroring.enabled: shell.rightToLeft
                        LayoutMirroring.childrenInherit: true
                        Label {
                            Layout.alignment: Qt.AlignTop
                            text: parent.prefix
                            font.bold: true
                            textFormat: Text.PlainText
                            color: theme.onSurface
                            Accessible.ignored: true
                        }
                        Label {
                            Layout.fillWidth: true
                            text: parent.text
                            // A line may carry a peer's words: never markup.
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            // Next to its time in both directions, whatever the line's language.
                            horizontalAlignment: Text.AlignLeft
                            color: theme.onSurface
                            Accessible.name: parent.prefix + parent.text
                        }
                    }

                    Connections {
                        target: page.model.log
                        function onRowsInserted() {
                            if (logView.follow)
                                Qt.callLater(logView.positionViewAtEnd)
                        }
                    }
                }

                Label {
                    x: page.bodyX
                    y: 20
                    width: page.bodyWidth
                    visible: page.model.logEmpty
                    text: texts.tr.networkLog.empty
                    horizontalAlignment: Text.AlignLeft
                    LayoutMirroring.enabled: shell.rightToLeft
                    color: theme.onSurfaceVariant
                    textFormat: Text.PlainText
                }

                Flow {
                    id: logButtons
                    x: page.bodyX
                    width: page.bodyWidth
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 10
                    spacing: 10
                    LayoutMirroring.enabled: shell.rightToLeft
                    AppButton {
                        variant: "tonal"
                        iconName: "content_copy"
                        text: texts.tr.networkLog.copy
                        enabled: !page.model.logEmpty
                        onClicked: page.model.copyLog()
                    }
                    AppButton {
                        variant: "tonal"
                        iconName: "delete_sweep"
                        text: texts.tr.networkLog.clear
                        enabled: !page.model.logEmpty
                        onClicked: page.model.clearLog()
                    }
                }
            }

            // This device.
            Flickable {
                id: infoFlick
                contentHeight: infoColumn.implicitHeight + 15
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                ColumnLayout {
                    id: infoColumn
                    x: page.bodyX
                    width: page.bodyWidth
                    spacing: 0
                    LayoutMirroring.enabled: shell.rightToLeft
                    LayoutMirroring.childrenInherit: true

                    Repeater {
                        model: page.model.infoSections
                        ColumnLayout {
                            required property var modelData
                            Layout.fillWidth: true
                            Layout.topMargin: 20
                            spacing: 4
                            Label {
                                Layout.fillWidth: true
                                text: modelData.title
                                horizontalAlignment: Text.AlignLeft
                                font.weight: Font.Bold
                                color: theme.onSurface
                                textFormat: Text.PlainText
                            }
                            Label {
                                Layout.fillWidth: true
                                text: modelData.text
                                // Under its title in both directions: values are mostly Latin.
                                horizontalAlignment: Text.AlignLeft
                                wrapMode: Text.Wrap
                                color: theme.onSurfaceVariant
                                // Names and settings may carry a peer's or the user's words.
                                textFormat: Text.PlainText
                            }
                        }
                    }

                    Flow {
                        Layout.fillWidth: true
                        Layout.topMargin: 20
                        Layout.bottomMargin: 10
                        spacing: 10
                        AppButton {
                            variant: "tonal"
                            iconName: "content_copy"
                            text: texts.tr.networkLog.copyInfo
                            onClicked: page.model.copyInfo()
                        }
                        AppButton {
                            variant: "tonal"
                            destructive: true
                            iconName: "restart_alt"
                            text: texts.tr.networkLog.reset
                            onClicked: page.model.resetAllData()
                        }
                    }
                }
            }
        }
    }
}
