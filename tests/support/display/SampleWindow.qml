import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts

// The harness's own test window: one of each kind of control the harness drives, each reporting
// what reached it in the "event" label, so the harness is tested without the program's screens.
ApplicationWindow {
    id: window
    title: "Harness sample"
    width: 640
    height: 480
    visible: true

    property string event: "none"

    Shortcut {
        sequence: "Ctrl+Q"
        context: Qt.ApplicationShortcut
        onActivated: Qt.exit(7)
    }
    Shortcut {
        sequence: "Ctrl+Down"
        onActivated: window.event = "ctrl+down"
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12

        Button {
            text: "Open dialog"
            onClicked: dialog.open()
            Accessible.onPressAction: if (enabled) clicked()
        }
        Button {
            text: "Say hello"
            onClicked: window.event = "hello"
            Accessible.onPressAction: if (enabled) clicked()
        }
        Switch {
            text: "Include cursor"
            onToggled: window.event = "switch " + checked
            Accessible.onToggleAction: { toggle(); toggled() }
        }
        TextField {
            id: field
            placeholderText: "Alias"
            Accessible.name: "Alias"
            onAccepted: window.event = "typed " + text
        }
        Label {
            text: "Event: " + window.event
        }
        Label {
            text: drop.containsDrag ? "Files hovering" : ""
            visible: drop.containsDrag
        }
    }

    DropArea {
        id: drop
        anchors.fill: parent
        onDropped: drag => {
            window.event = "dropped " + drag.urls.length
            drag.acceptProposedAction()
        }
    }

    Dialog {
        id: dialog
        title: "Sample dialog"
        anchors.centerIn: parent
        modal: true
        standardButtons: Dialog.Ok | Dialog.Cancel
        onAccepted: window.event = "dialog accepted"
        onRejected: window.event = "dialog rejected"
        Label { text: "A dialog to close" }
    }
}
