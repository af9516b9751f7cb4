import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrine.Common
import Kestrine.Devices

// The capture tab: the mode selector, the header with Refresh and the device-type filter, a card
// per device that can be captured (a tap asks it for a screenshot), this device's own card, and
// behind "Show More" the hidden devices and a hint for devices that are not listed.
Item {
    id: page

    // CapturePageModel
    property QtObject model
    property bool expanded: false

    // After the first frame, as the page's first look at the network.
    Component.onCompleted: Qt.callLater(function() { if (page.model) page.model.pageShown() })

    component CardRepeater: Repeater {
        delegate: Component {
            DeviceCard {
                // The row: fingerprint, label, modelText, ip, deviceType, monitor, progress.
                required property var model

                Layout.fillWidth: true
                Layout.margins: 4
                label: model.label
                deviceType: model.deviceType
                modelText: model.modelText
                address: model.ip
                monitor: model.monitor
                progress: model.progress
                onClicked: page.model.capture(model.fingerprint)
                onNextMonitor: page.model.nextMonitorOf(model.fingerprint)
            }
        }
    }

    component ThisDeviceCard: DeviceCard {
        Layout.fillWidth: true
        Layout.margins: 4
        label: texts.tr.deviceTypes[6]
        deviceType: 6
        modelText: page.model.thisDeviceModel
        address: page.model.thisDeviceAddress
        monitor: page.model.thisDeviceMonitor
        enabled: !page.model.capturingThisDevice
        onClicked: page.model.captureThisDevice()
        onNextMonitor: page.model.nextThisDeviceMonitor()
    }

    PageBody {
        id: body
        anchors.fill: parent
        compactPadding: 0
        widePadding: 10
        pullToRefresh: true
        onRefreshRequested: page.model.rescan()

        CaptureModeSelector {
            Layout.alignment: Qt.AlignHCenter
            Layout.leftMargin: 40
            Layout.rightMargin: 40
            Layout.topMargin: 15
            Layout.bottomMargin: 15
            currentIndex: page.model.captureMode
            onActivated: (index) => page.model.selectCaptureMode(index)
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 15
            Layout.rightMargin: 15
            spacing: 0
            Label {
                Layout.fillWidth: true
                text: texts.tr.devicesPage.capture
                font.pixelSize: 22
                color: theme.onSurface
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            ScanButton {
                scanning: page.model.scanning
                onClicked: page.model.rescan()
            }
            DeviceTypeFilter {
                hiddenTypes: page.model.hiddenTypes
                types: page.model.filterTypes
                onTypeToggled: (type) => page.model.toggleDeviceType(type)
            }
        }

        NoDevicesIllustration {
            Layout.fillWidth: true
            Layout.margins: 4
            visible: page.model.showIllustration
            scanning: page.model.scanning
        }

        CardRepeater {
            model: page.model.shownDevices
        }

        ThisDeviceCard {
            visible: page.model.thisDeviceShown
        }

        AppIconButton {
            Layout.alignment: Qt.AlignHCenter
            iconName: page.expanded ? "expand_less" : "expand_more"
            tooltip: page.expanded ? texts.tr.settings.showLess : texts.tr.settings.showMore
            iconColor: theme.onSurfaceVariant
            onClicked: {
                page.expanded = !page.expanded
                if (page.expanded)
                    scrollDown.restart()
            }
        }

        Item {
            Layout.preferredHeight: 10
        }

        ColumnLayout {
            id: hiddenSection
            Layout.fillWidth: true
            spacing: 0
            visible: opacity > 0
            opacity: page.expanded ? 1 : 0
            Behavior on opacity {
                NumberAnimation { duration: 500 }
            }

            CardRepeater {
                model: page.model.hiddenDevices
            }

            ThisDeviceCard {
                visible: page.model.thisDeviceInHidden
            }

            Label {
                Layout.fillWidth: true
                Layout.leftMargin: 15
                Layout.rightMargin: 15
                Layout.topMargin: 10
                text: texts.tr.unpairedDevices.notListedHint
                color: theme.onSurfaceVariant
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Item {
                Layout.preferredHeight: 10
            }
            AppButton {
                Layout.alignment: Qt.AlignHCenter
                Layout.bottomMargin: 80 // clear of the floating button
                text: texts.tr.unpairedDevices.needHelp
                onClicked: page.model.openHelp()
            }
        }
    }

    // Opening the hidden section shows it: 200 ms later, a second's scroll to the end.
    SequentialAnimation {
        id: scrollDown
        PauseAnimation { duration: 200 }
        NumberAnimation {
            target: body
            property: "contentY"
            to: Math.max(0, body.contentHeight - body.height)
            duration: 1000
            easing.type: Easing.OutCubic
        }
    }
}
