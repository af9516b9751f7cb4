import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrine.Common

// One filled button, in error colours when destructive, answering true; dismissing answers
// nothing.
AppBottomSheet {
    id: sheet

    property string confirmLabel

    maxWidth: 400
    // The larger of 10 and 25 minus the window's bottom inset (none on the desktop).
    bottomPadding: 25

    AppButton {
        Layout.fillWidth: true
        text: sheet.confirmLabel
        variant: "filled"
        destructive: sheet.destructive
        topPadding: 15
        bottomPadding: 15
        onClicked: sheet.answerWith(true)
    }
}
