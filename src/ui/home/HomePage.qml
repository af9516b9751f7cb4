import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Kestrine.Common

// The page below every other: the three tabs, with an app bar, a modal drawer and a bottom bar
// below 700 px of window width, and a 220 px side panel from 700 px on.
Page {
    id: page

    // HomeViewModel
    property QtObject model
    readonly property bool compact: shell.isCompact(Window.width)
    readonly property var tabLabels: [texts.tr.capture.title, texts.tr.gallery.title, texts.tr.devicesPage.title]
    // The window's snackbar stands above the bottom bar of the compact layout.
    readonly property real snackbarClearance: compact ? footer.height : 0

    background: Rectangle {
        color: theme.surface
    }

    // An open drawer would stay open in the wide layout.
    onCompactChanged: if (!compact) drawer.close()

    Connections {
        target: page.model
        function onDrawerCloseRequested() {
            drawer.close()
        }
    }

    header: ToolBar {
        visible: page.compact
        height: 64
        Material.elevation: 0
        background: Rectangle {
            color: theme.surface
        }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            spacing: 8
            AppIconButton {
                iconName: "menu"
                tooltip: texts.tr.common.menu
                iconColor: theme.onSurface
                onClicked: drawer.open()
            }
            Label {
                Layout.fillWidth: true
                text: page.tabLabels[page.model.currentTab]
                font.pixelSize: 22
                color: theme.onSurface
                elide: Text.ElideRight
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
            }
            AppIconButton {
                visible: page.model.serverProblem
                iconName: "restart_alt"
                tooltip: texts.tr.server.restart
                iconColor: theme.error
                onClicked: page.model.openHomeDestination(5)
            }
            AppIconButton {
                visible: !page.model.serverProblem
                iconName: "settings"
                tooltip: texts.tr.settings.title
                iconColor: theme.onSurfaceVariant
                onClicked: page.model.openHomeDestination(3)
            }
        }
    }

    footer: NavBar {
        visible: page.compact
        model: page.model
    }

    Drawer {
        id: drawer
        edge: page.mirrored ? Qt.RightEdge : Qt.LeftEdge
        width: Math.min(304, page.width * 0.85)
        height: page.Window.height
        interactive: page.compact
        modal: true
        Overlay.modal: Scrim {}
        onAboutToShow: popups.add(drawer)
        onClosed: popups.remove(drawer)

        background: Rectangle {
            color: theme.surfaceContainerLow
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.topMargin: 12
            spacing: 0
            LayoutMirroring.enabled: shell.rightToLeft
            LayoutMirroring.childrenInherit: true
            Label {
                Layout.fillWidth: true
                Layout.leftMargin: 28
                Layout.rightMargin: 28
                Layout.topMargin: 16
                Layout.bottomMargin: 16
                text: texts.tr.appTitle
                font.pixelSize: 22
                font.weight: Font.Medium
                color: theme.onSurface
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
            }
            NavEntries {
                Layout.fillWidth: true
                model: page.model
                showRestart: false
            }
            Item {
                Layout.fillHeight: true
            }
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            visible: !page.compact
            Layout.preferredWidth: 220
            Layout.fillHeight: true
            color: theme.surfaceContainerLow

            ColumnLayout {
                anchors.fill: parent
                anchors.topMargin: 12
                spacing: 0
                NavEntries {
                    Layout.fillWidth: true
                    model: page.model
                    showRestart: page.model.serverProblem
                }
                Item {
                    Layout.fillHeight: true
                }
            }
        }

        Item {
            id: pageArea
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            StackLayout {
                anchors.fill: parent
                currentIndex: page.model.currentTab
                Repeater {
                    model: page.model.tabPages
                    Loader {
                        required property var modelData
                        Component.onCompleted: setSource(modelData.source, { model: modelData.model })
                    }
                }
            }

            DropOverlay {
                anchors.fill: parent
                visible: page.model.dropHover
            }

            AppFab {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 16
                // Above the snackbar while one shows.
                anchors.bottomMargin: 16 + (page.Window.window ? page.Window.window.snackbarSpace || 0 : 0)
                Behavior on anchors.bottomMargin {
                    NumberAnimation { duration: 150 }
                }
                // The gallery's selection bar takes the bottom of the page while it shows.
                readonly property QtObject galleryModel: page.model.tabPages[1] ? page.model.tabPages[1].model || null : null
                visible: page.model.floatingButtonShown && !page.model.dropHover
                         && !(page.model.currentTab === 1 && galleryModel && galleryModel.selectionMode)
                iconName: page.model.currentTab === 0 ? "tune"
                        : page.model.currentTab === 1 ? (page.model.galleryZoom === 0 ? "zoom_in" : "zoom_out")
                        : "add"
                tooltip: page.model.currentTab === 0 ? texts.tr.captureOptions.title
                       : page.model.currentTab === 1 ? (page.model.galleryZoom === 0 ? texts.tr.gallery.zoom.zoomIn
                                                                                    : texts.tr.gallery.zoom.zoomOut)
                       : texts.tr.devicesPage.addDevice
                onClicked: page.model.pressFloatingButton()
            }
        }
    }
}
