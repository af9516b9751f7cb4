import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrine.Common

// The image viewer: one page per image over a darkened backdrop; paging by swipe, keys and the
// hover arrows (none while zoomed in), a vertical swipe closes it; the top bar names the sender and
// the time, the bottom bar acts on the shown image.
Page {
    id: page

    // ImageViewerModel
    property QtObject model: null
    property bool zoomed: false
    // The pager reports its page only once it stands on the one the viewer opened with.
    property bool ready: false
    property bool hovering: false
    readonly property real shorterSide: Math.min(Window.width, Window.height)
    readonly property real inset: shorterSide < 400 ? 16 : shorterSide < 700 ? 32 : 48
    // The window's snackbar (Undo after a trash, a failed action) stands above the bottom bar.
    readonly property real snackbarClearance: bottomBar.height + bottomBar.anchors.bottomMargin

    background: Rectangle {
        color: theme.surface
        Rectangle {
            anchors.fill: parent
            color: theme.dark ? "#73000000" : "#8A000000"
        }
    }

    focus: true
    StackView.onActivated: forceActiveFocus()
    Component.onCompleted: {
        jumpTo(model.currentIndex)
        ready = true
        forceActiveFocus()
        prefetchTimer.start()
    }

    // Straight to a page, without the slide.
    function jumpTo(index) {
        pager.highlightMoveDuration = 0
        pager.currentIndex = index
        pager.positionViewAtIndex(index, ListView.Beginning)
        pager.highlightMoveDuration = 500
    }

    function prefetchAround(i) {
        const dpr = Screen.devicePixelRatio
        const w = Math.round((pager.width - 2 * inset) * dpr)
        const h = Math.round((pager.height - 2 * (inset + 72)) * dpr)
        model.prefetch(i - 1, w, h)
        model.prefetch(i + 1, w, h)
    }

    Keys.onPressed: (event) => {
        const command = (event.modifiers & Qt.ControlModifier) || (event.modifiers & Qt.MetaModifier)
        if (command && event.key === Qt.Key_C) page.model.copy()
        else if (command && event.key === Qt.Key_S) page.model.saveAs()
        else if (command && event.key === Qt.Key_I) page.model.showDetails()
        else if (event.key === Qt.Key_Delete) page.model.deleteKey()
        else if (event.key === Qt.Key_Right && !page.zoomed) page.model.next()
        else if (event.key === Qt.Key_Left && !page.zoomed) page.model.previous()
        else if (event.key === Qt.Key_Backspace || event.key === Qt.Key_Escape || event.key === Qt.Key_Exit) page.model.close()
        else return
        event.accepted = true
    }

    Connections {
        target: page.model
        function onSlideRequested(index) {
            pager.currentIndex = index
            slideTimer.restart()
        }
        function onJumpRequested(index) {
            page.jumpTo(index)
        }
    }
    Timer {
        id: slideTimer
        interval: 520
        onTriggered: page.model.slideFinished()
    }
    Timer {
        id: prefetchTimer
        interval: 0
        onTriggered: page.prefetchAround(page.model.currentIndex)
    }

    HoverHandler {
        onHoveredChanged: page.hovering = hovered
    }

    ListView {
        id: pager
        anchors.fill: parent
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        highlightMoveDuration: 500
        highlightMoveVelocity: -1
        boundsBehavior: Flickable.StopAtBounds
        interactive: !page.zoomed && !(page.model && page.model.busy)
        model: page.model
        onCurrentIndexChanged: {
            if (!page.ready || !page.model || currentIndex < 0)
                return
            page.model.currentIndex = currentIndex
            page.prefetchAround(currentIndex)
        }
        delegate: ViewerImage {
            width: pager.width
            height: pager.height
            inset: page.inset
            current: ListView.isCurrentItem
            onZoomChanged: if (ListView.isCurrentItem) page.zoomed = zoom > 1
            onDismissed: page.model.close()
        }
    }

    // Top bar.
    RowLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: 0
        AppIconButton {
            Layout.preferredWidth: 56
            Layout.preferredHeight: 56
            iconName: "close"
            tooltip: texts.tr.common.close
            iconColor: "white"
            onClicked: page.model.close()
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.topMargin: 12
            spacing: 0
            Label {
                Layout.fillWidth: true
                Layout.preferredHeight: 32
                text: page.model ? page.model.title : ""
                textFormat: Text.PlainText
                // Set, so that it follows the layout's direction and not the name's own: a Latin
                // name stands beside the close button in Arabic too.
                horizontalAlignment: Text.AlignLeft
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 22
                color: "white"
                style: Text.Raised
                styleColor: "black"
            }
            Label {
                Layout.fillWidth: true
                text: page.model ? page.model.dateText : ""
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                font.pixelSize: 14
                color: "#BDBDBD"
            }
        }
        AppIconButton {
            Layout.preferredWidth: 56
            Layout.preferredHeight: 56
            iconName: "more_vert"
            tooltip: texts.tr.common.menu
            iconColor: "white"
            onClicked: menu.popup()
            AppMenu {
                id: menu
                AppMenuItem {
                    visible: page.model && !page.model.inTrash && page.model.desktop
                    height: visible ? implicitHeight : 0
                    text: texts.tr.gallery.copy
                    onTriggered: page.model.copy()
                }
                AppMenuItem {
                    visible: page.model && !page.model.inTrash && page.model.desktop
                    height: visible ? implicitHeight : 0
                    text: texts.tr.gallery.saveAs
                    // After the menu has closed: the save dialog runs a loop of its own.
                    onTriggered: Qt.callLater(page.model.saveAs)
                }
                AppMenuItem {
                    text: texts.tr.gallery.fileInfo
                    onTriggered: page.model.showDetails()
                }
            }
        }
    }

    // Arrows, shown while the pointer is over the viewer; named, so that a screen reader finds
    // them while they are faded out.
    Item {
        visible: page.model && page.model.desktop
        anchors.fill: parent
        opacity: page.hovering ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 500; easing.type: Easing.Linear } }
        AppIconButton {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 80
            implicitHeight: 80
            iconName: "arrow_back_ios_new"
            iconSize: 40
            iconColor: "white"
            mirrorIcon: true
            tooltip: texts.tr.gallery.previousImage
            visible: page.model && page.model.currentIndex > 0 && !page.zoomed
            onClicked: page.model.previous()
        }
        AppIconButton {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 80
            implicitHeight: 80
            iconName: "arrow_forward_ios"
            iconSize: 40
            iconColor: "white"
            mirrorIcon: true
            tooltip: texts.tr.gallery.nextImage
            visible: page.model && page.model.currentIndex < page.model.count - 1 && !page.zoomed
            onClicked: page.model.next()
        }
    }

    // Bottom bar.
    ColumnLayout {
        id: bottomBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        spacing: 0
        RowLayout {
            visible: page.model && !page.model.inTrash
            Layout.alignment: Qt.AlignHCenter
            spacing: 0
            AppIconButton {
                implicitWidth: 80
                implicitHeight: 80
                iconName: "share"
                tooltip: texts.tr.gallery.share
                iconColor: "white"
                enabled: !page.model.busy
                onClicked: page.model.share()
            }
            AppIconButton {
                implicitWidth: 80
                implicitHeight: 80
                iconName: "edit"
                tooltip: texts.tr.gallery.edit
                iconColor: "white"
                enabled: !page.model.busy
                onClicked: page.model.edit()
            }
            AppIconButton {
                implicitWidth: 80
                implicitHeight: 80
                iconName: "delete_outline"
                tooltip: texts.tr.gallery.delete
                iconColor: "white"
                enabled: !page.model.busy
                onClicked: page.model.trash()
            }
        }
        Label {
            visible: page.model && page.model.inTrash
            Layout.alignment: Qt.AlignHCenter
            text: page.model ? page.model.daysLeftText : ""
            color: "#BDBDBD"
        }
        RowLayout {
            visible: page.model && page.model.inTrash
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 15
            Layout.bottomMargin: 15
            spacing: 10
            AppButton {
                Layout.minimumWidth: 150
                Layout.minimumHeight: 50
                text: texts.tr.gallery.deletePermanently
                iconName: "delete_forever"
                overrideColor: "white"
                enabled: !page.model.busy
                background: Rectangle { radius: 25; color: Qt.rgba(0, 0, 0, 0.54) }
                onClicked: page.model.deletePermanently()
            }
            AppButton {
                Layout.minimumWidth: 150
                Layout.minimumHeight: 50
                text: texts.tr.gallery.restore
                iconName: "restore"
                overrideColor: "white"
                enabled: !page.model.busy
                background: Rectangle { radius: 25; color: Qt.rgba(0, 0, 0, 0.54) }
                onClicked: page.model.restore()
            }
        }
    }
}
