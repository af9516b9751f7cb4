import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrine.Common

// The file name, the image's size, its date and where it came from. Every line is plain text:
// the file name and the source's name come from peers.
AppBottomSheet {
    id: sheet

    // ImageDetailsModel
    property QtObject model

    title: texts.tr.fileInfo.title
    maxWidth: 460

    component DetailRow: RowLayout {
        property alias glyph: glyph.name
        property alias deviceType: glyph.deviceType
        property alias text: label.text
        Layout.fillWidth: true
        Layout.leftMargin: 16
        Layout.rightMargin: 16
        Layout.topMargin: 8
        Layout.bottomMargin: 8
        spacing: 16
        DeviceGlyph {
            id: glyph
            color: theme.onSurfaceVariant
        }
        Label {
            id: label
            Layout.fillWidth: true
            textFormat: Text.PlainText
            wrapMode: Text.WrapAnywhere
            color: sheet.textColor
            horizontalAlignment: Text.AlignLeft
        }
    }

    Item {
        Layout.preferredHeight: 10
    }
    DetailRow {
        glyph: "insert_drive_file"
        text: sheet.model.fileName
    }
    DetailRow {
        glyph: "image"
        text: sheet.model.infoText
    }
    DetailRow {
        glyph: "schedule"
        text: sheet.model.dateText
    }
    DetailRow {
        deviceType: sheet.model.sourceType
        text: sheet.model.sourceName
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
