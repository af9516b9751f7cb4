import QtQuick
import QtQuick.Layouts
import Kestrine.Common

// The kit's list rows, left to right or mirrored.
Item {
    property bool rightToLeft: false
    width: 400
    height: 400
    LayoutMirroring.enabled: rightToLeft
    LayoutMirroring.childrenInherit: true

    ColumnLayout {
        anchors.fill: parent
        AppSwitchRow { objectName: "switchRow"; iconName: "mouse"; text: "Include cursor"; Layout.fillWidth: true }
        AppCheckRow { objectName: "checkRow"; text: "Allow"; Layout.fillWidth: true }
        AppRadioRow { objectName: "radioRow"; text: "Deutsch"; Layout.fillWidth: true }
        AppListRow { objectName: "listRow"; iconName: "translate"; text: "Language"; Layout.fillWidth: true }
        Item { Layout.fillHeight: true }
    }
}
