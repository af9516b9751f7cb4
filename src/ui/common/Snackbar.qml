import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Shows the SnackbarHost's message at the bottom of the window, above everything and without
// blocking it: an info or error glyph, the message (plain text: it may carry a peer's words) and
// either the action or a close button. Screen readers get it as an alert named by its text.
Popup {
    id: snackbar

    property QtObject host: snackbars
    // Room kept free at the bottom of the window (a bottom navigation bar).
    property real keepClearBelow: 0
    readonly property color contentColor: host.error ? theme.onError : theme.onInverseSurface

    parent: Overlay.overlay
    modal: false
    focus: false
    closePolicy: Popup.NoAutoClose
    z: 1000
    width: Math.min(parent ? parent.width - 24 : 400, 600)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height - 12 - keepClearBelow : 0
    padding: 0
    visible: host.shown

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 150 }
    }

    background: Rectangle {
        radius: 4
        color: snackbar.host.error ? theme.error : theme.inverseSurface
    }

    contentItem: RowLayout {
        spacing: 0
        LayoutMirroring.enabled: shell.rightToLeft
        LayoutMirroring.childrenInherit: true
        Accessible.role: Accessible.AlertMessage
        Accessible.name: snackbar.host.text

        Icon {
            Layout.leftMargin: 16
            name: snackbar.host.error ? "error" : "info"
            color: snackbar.contentColor
        }
        Label {
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.topMargin: 14
            Layout.bottomMargin: 14
            text: snackbar.host.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: snackbar.contentColor
            horizontalAlignment: Text.AlignLeft
        }
        AppButton {
            visible: !snackbar.host.showCloseIcon
            Layout.rightMargin: 8
            text: snackbar.host.actionLabel
            variant: "text"
            onClicked: snackbar.host.triggerAction()
            overrideColor: snackbar.host.error ? theme.onError : theme.inversePrimary
        }
        AppIconButton {
            visible: snackbar.host.showCloseIcon
            Layout.rightMargin: 4
            iconName: "close"
            tooltip: texts.tr.common.close
            iconColor: snackbar.contentColor
            onClicked: snackbar.host.dismiss()
        }
    }
}
