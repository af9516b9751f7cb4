import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrine.Common

// The frame of every bottom sheet: centred, at most `maxWidth` wide, top corners rounded 20,
// sliding up from the bottom edge. It shows the title (bold, 24 px), the message when given
// (16 px) and then the content, all centred; the content resizes over 200 ms. Destructive sheets
// use the error-container colours.
//
// Answers like AppDialog: answerWith(value) from a button; any other way of closing leaves the
// answer undefined.
Dialog {
    id: sheet

    property string message
    property bool destructive: false
    property real maxWidth: 400
    property var answer: undefined
    default property alias content: column.data
    // 0 hidden below the window's edge, 1 fully up.
    property real slide: 0
    readonly property color textColor: destructive ? theme.onErrorContainer : theme.onSurface
    readonly property real overlayWidth: Overlay.overlay ? Overlay.overlay.width : maxWidth
    readonly property real overlayHeight: Overlay.overlay ? Overlay.overlay.height : 600

    signal finished(var answer)

    function answerWith(value) {
        answer = value
        close()
    }

    modal: true
    focus: true
    width: Math.min(maxWidth, overlayWidth)
    height: Math.min(implicitHeight, overlayHeight * 0.9)
    x: (overlayWidth - width) / 2
    y: overlayHeight - height * slide
    padding: 15
    header: null
    footer: null
    // Also where the window sets nothing (tests, a window of its own).
    Material.theme: theme.dark ? Material.Dark : Material.Light
    Material.accent: theme.primary
    Material.foreground: textColor

    onAboutToShow: popups.add(sheet)
    onClosed: {
        popups.remove(sheet)
        finished(answer)
    }

    enter: Transition {
        NumberAnimation { property: "slide"; from: 0; to: 1; duration: 250; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "slide"; from: 1; to: 0; duration: 200; easing.type: Easing.InCubic }
    }

    Behavior on implicitHeight {
        enabled: sheet.opened
        NumberAnimation { duration: 200 }
    }

    Overlay.modal: Scrim {}

    background: Item {
        clip: true
        Rectangle {
            anchors.fill: parent
            anchors.bottomMargin: -radius
            radius: 20
            color: sheet.destructive ? theme.errorContainer : Qt.tint(theme.surface, Qt.alpha(theme.primary, 0.11))
        }
    }

    contentItem: Flickable {
        id: flick
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight
        implicitHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        LayoutMirroring.enabled: shell.rightToLeft
        LayoutMirroring.childrenInherit: true
        ScrollIndicator.vertical: ScrollIndicator {}

        ColumnLayout {
            id: column
            width: flick.width
            spacing: 0

            Label {
                Layout.fillWidth: true
                text: sheet.title
                font.pixelSize: 24
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: sheet.textColor
                textFormat: Text.PlainText
                Accessible.ignored: true
            }
            Label {
                Layout.fillWidth: true
                Layout.leftMargin: 10
                Layout.rightMargin: 10
                Layout.topMargin: 20
                Layout.bottomMargin: 20
                visible: sheet.message !== ""
                text: sheet.message
                font.pixelSize: 16
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: sheet.textColor
                textFormat: Text.PlainText
            }
        }
    }
}
