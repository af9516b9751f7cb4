import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrine.Common

// The two capture switches; each writes its setting at once.
AppBottomSheet {
    id: sheet

    // CaptureOptionsModel
    property QtObject model

    title: texts.tr.captureOptions.title
    maxWidth: 400

    Item {
        Layout.preferredHeight: 10
    }
    AppSwitchRow {
        Layout.fillWidth: true
        leftPadding: 26
        rightPadding: 22
        iconName: "mouse"
        text: texts.tr.settings.includeCursor
        checked: sheet.model.includeCursor
        onToggled: sheet.model.setIncludeCursor(checked)
    }
    AppSwitchRow {
        Layout.fillWidth: true
        leftPadding: 26
        rightPadding: 22
        iconName: "preview"
        text: texts.tr.settings.quickPreview
        checked: sheet.model.quickPreview
        onToggled: sheet.model.setQuickPreview(checked)
    }
    Divider {
        Layout.fillWidth: true
    }
    Item {
        Layout.preferredHeight: 7
    }
    AppButton {
        Layout.alignment: Qt.AlignHCenter
        text: texts.tr.common.close
        variant: "filled"
        onClicked: sheet.close()
    }
}
