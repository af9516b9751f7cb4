import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrine.Common

// Every setting, grouped in cards: colours and language, the desktop's options, capture, network.
AppPage {
    id: page

    title: texts.tr.settings.title

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: column.implicitHeight + 15 + 20
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            x: Math.max(15, (flick.width - 540) / 2)
            y: 15
            width: Math.min(540, flick.width - 30)
            spacing: 20
            LayoutMirroring.enabled: shell.rightToLeft
            LayoutMirroring.childrenInherit: true

            SettingsSection {
                Layout.fillWidth: true
                title: texts.tr.settings.sections.colorsAndUi
                AppListRow {
                    Layout.fillWidth: true
                    iconName: "translate"
                    text: texts.tr.settings.language
                    subtitle: page.model.followsSystemLanguage ? texts.tr.settings.languageOptions.system
                                                               : page.model.languageName
                    onClicked: page.model.chooseLanguage()
                }
                AppListRow {
                    Layout.fillWidth: true
                    iconName: "brightness_6"
                    text: texts.tr.settings.theme
                    subtitle: texts.tr.settings.themeModeLabels[page.model.themeMode]
                    onClicked: page.model.chooseTheme()
                }
                AppListRow {
                    Layout.fillWidth: true
                    iconName: "palette"
                    text: texts.tr.settings.primaryColor
                    subtitle: page.model.dynamicColor ? texts.tr.settings.primaryColorLabels.dynamic
                                                      : texts.tr.settings.primaryColorLabels.custom
                    trailing: page.model.dynamicColor ? null : colorDot
                    onClicked: page.model.choosePrimaryColor()
                }
            }

            SettingsSection {
                Layout.fillWidth: true
                visible: page.model.desktop
                title: texts.tr.settings.sections.application
                AppSwitchRow {
                    Layout.fillWidth: true
                    iconName: "power_settings_new"
                    text: texts.tr.settings.autostart
                    checked: page.model.autostart
                    onToggled: page.model.setAutostart(checked)
                }
                AppSwitchRow {
                    Layout.fillWidth: true
                    iconName: "input"
                    text: texts.tr.settings.keepRunningInBackground
                    // Without a tray, closing the window quits: there is no background to run in,
                    // so the switch is off and cannot be turned on (the stored choice is kept).
                    enabled: page.model.trayAvailable
                    checked: page.model.trayAvailable && page.model.closeToTray
                    onToggled: page.model.setCloseToTray(checked)
                }
                AppSwitchRow {
                    Layout.fillWidth: true
                    iconName: "save_alt"
                    text: texts.tr.settings.saveRemoteCaptures
                    checked: page.model.saveRemoteCaptures
                    onToggled: page.model.setSaveRemoteCaptures(checked)
                }
            }

            SettingsSection {
                Layout.fillWidth: true
                title: texts.tr.settings.sections.advanced
                AppSwitchRow {
                    Layout.fillWidth: true
                    iconName: "mouse"
                    text: texts.tr.settings.includeCursor
                    checked: page.model.includeCursor
                    onToggled: page.model.setIncludeCursor(checked)
                }
                AppSwitchRow {
                    Layout.fillWidth: true
                    iconName: "preview"
                    text: texts.tr.settings.quickPreview
                    checked: page.model.previewCaptures
                    onToggled: page.model.setPreviewCaptures(checked)
                }
            }

            SettingsSection {
                Layout.fillWidth: true
                title: texts.tr.settings.sections.network
                AppListRow {
                    Layout.fillWidth: true
                    iconName: "badge"
                    text: texts.tr.settings.deviceName
                    subtitle: page.model.deviceName
                    onClicked: page.model.editDeviceName()
                }
                AppListRow {
                    Layout.fillWidth: true
                    iconName: "settings_ethernet"
                    text: texts.tr.settings.portAndDiscovery
                    subtitle: page.model.port
                    onClicked: page.model.editNetworkSettings()
                }
                AppSwitchRow {
                    Layout.fillWidth: true
                    iconName: "visibility_off"
                    text: texts.tr.settings.hideUnpairedDevices
                    checked: page.model.hideUnpaired
                    onToggled: page.model.setHideUnpaired(checked)
                }
                AppSwitchRow {
                    Layout.fillWidth: true
                    iconName: "block"
                    text: texts.tr.settings.blockPairingRequests
                    checked: page.model.blockUnpaired
                    onToggled: page.model.setBlockUnpaired(checked)
                }
                AppListRow {
                    Layout.fillWidth: true
                    iconName: "lan"
                    text: texts.tr.settings.networkLogEntry
                    onClicked: page.model.openNetworkLog()
                }
            }
        }
    }

    // The chosen colour as a 48 px dot with a soft shadow below it.
    Component {
        id: colorDot
        Item {
            implicitWidth: 48
            implicitHeight: 48
            Accessible.ignored: true
            Rectangle {
                x: 1
                y: 2
                width: 48
                height: 48
                radius: 24
                color: Qt.alpha(theme.shadow, 0.25)
                scale: 1.04
            }
            Rectangle {
                width: 48
                height: 48
                radius: 24
                color: page.model.primaryColor
            }
        }
    }
}
