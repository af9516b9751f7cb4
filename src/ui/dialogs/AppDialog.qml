import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrine.Common

// The frame of every dialog: the title and the content at most 412 wide, the content scrolling
// when it is too high, the actions at the foot in the given order (Cancel first, the filled
// confirming button last).
//
// How it closed is its answer: a button records one with answerWith(value); Escape, a tap
// outside or close() leave it undefined. `finished(answer)` is emitted once, after closing; the
// C++ dialog host turns it into the awaited result (undefined → none).
Dialog {
    id: dialog

    property var answer: undefined
    default property alias content: column.data
    property alias actions: actionRow.data
    // Items at the end of the title row.
    property alias headerActions: headerRow.data

    signal finished(var answer)

    function answerWith(value) {
        answer = value
        close()
    }

    anchors.centerIn: Overlay.overlay
    modal: true
    focus: true
    width: Math.min(412 + leftPadding + rightPadding, Overlay.overlay ? Overlay.overlay.width - 48 : 460)
    height: Math.min(implicitHeight, Overlay.overlay ? Overlay.overlay.height - 48 : implicitHeight)
    padding: 24
    topPadding: 8
    bottomPadding: 8
    // Also where the window sets nothing (tests, a window of its own).
    Material.theme: theme.dark ? Material.Dark : Material.Light
    Material.accent: theme.primary
    Material.foreground: theme.onSurface

    onAboutToShow: popups.add(dialog)
    onClosed: {
        popups.remove(dialog)
        finished(answer)
    }

    Overlay.modal: Scrim {}

    background: Rectangle {
        radius: 28
        color: theme.surfaceContainerHigh
    }

    header: RowLayout {
        spacing: 8
        LayoutMirroring.enabled: shell.rightToLeft
        LayoutMirroring.childrenInherit: true
        Label {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.rightMargin: headerRow.children.length === 0 ? 24 : 0
            Layout.topMargin: 24
            Layout.bottomMargin: 8
            text: dialog.title
            font.pixelSize: 24
            wrapMode: Text.Wrap
            color: theme.onSurface
            textFormat: Text.PlainText
            Accessible.ignored: true
            horizontalAlignment: Text.AlignLeft
        }
        RowLayout {
            id: headerRow
            Layout.rightMargin: 16
            Layout.topMargin: 16
            spacing: 0
        }
    }

    contentItem: ScrollView {
        id: scroll
        clip: true
        contentWidth: availableWidth
        // No bars, as on every page: Qt's ScrollBar has no accessible name to give; the wheel
        // and drags scroll the dialog.
        ScrollBar.vertical.policy: ScrollBar.AlwaysOff
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        LayoutMirroring.enabled: shell.rightToLeft
        LayoutMirroring.childrenInherit: true

        ColumnLayout {
            id: column
            width: scroll.availableWidth
            spacing: 0
        }
    }

    footer: RowLayout {
        spacing: 8
        LayoutMirroring.enabled: shell.rightToLeft
        LayoutMirroring.childrenInherit: true
        Item {
            Layout.fillWidth: true
        }
        RowLayout {
            id: actionRow
            Layout.rightMargin: 24
            Layout.bottomMargin: 24
            Layout.topMargin: 8
            spacing: 8
        }
    }
}
