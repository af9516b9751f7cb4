import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrine.Common
import Kestrine.Home

// The window: the Material style in the theme's colours, the page stack with the home page at
// its bottom, the snackbar, the shortcuts and the window-wide drop of images.
ApplicationWindow {
    id: window

    objectName: "homeWindow"
    title: texts.tr.appTitle
    width: 900
    height: 640
    color: theme.surface
    locale: Qt.locale(texts.localeTag)
    font.family: theme.fontFamily !== "" ? theme.fontFamily : Qt.application.font.family

    Material.theme: theme.dark ? Material.Dark : Material.Light
    Material.accent: theme.primary
    Material.primary: theme.primary
    Material.background: theme.surface
    Material.foreground: theme.onSurface

    // The height the snackbar takes at the bottom while it shows; floating buttons rise above it.
    readonly property real snackbarSpace: snackbar.visible ? snackbar.height + 12 : 0

    Item {
        anchors.fill: parent
        LayoutMirroring.enabled: shell.rightToLeft
        LayoutMirroring.childrenInherit: true

        StackView {
            id: stack
            anchors.fill: parent
            initialItem: Loader {
                readonly property real snackbarClearance: item ? item.snackbarClearance : 0
                active: shell.home !== null
                sourceComponent: HomePage {
                    model: shell.home
                }
            }
        }

        DropArea {
            anchors.fill: parent
            enabled: shell.home !== null
            // Files only: a drag inside the window (a device tile to another place) would end
            // here, above every page, and never reach the places it is dragged over.
            keys: ["text/uri-list"]
            onEntered: (drag) => {
                drag.accept(Qt.CopyAction)
                shell.home.dropHover = true
            }
            onExited: shell.home.dropHover = false
            onDropped: (drop) => {
                drop.accept(Qt.CopyAction)
                shell.home.dropUrls(drop.urls)
            }
        }
    }

    Snackbar {
        id: snackbar
        host: snackbars
        // Above what the shown page keeps at its bottom (the compact home's bar, the viewer's actions).
        keepClearBelow: stack.currentItem && stack.currentItem.snackbarClearance !== undefined
                        ? stack.currentItem.snackbarClearance : 0
    }

    Binding {
        target: navigator
        property: "depth"
        value: stack.depth
    }

    Connections {
        target: navigator
        function onPushRequested(page, properties) {
            const item = stack.push(page, properties)
            navigator.adopt(properties.model || null, item)
        }
        function onPopRequested() {
            stack.pop()
        }
        function onPopToHomeRequested(keepPairingApproval) {
            let target = stack.get(0)
            if (keepPairingApproval) {
                for (let i = stack.depth - 1; i > 0; --i) {
                    const item = stack.get(i, StackView.DontLoad)
                    if (item && item.keepOnPopToHome) {
                        target = item
                        break
                    }
                }
            }
            stack.pop(target, StackView.Immediate)
        }
    }

    // Popups take Escape first; with none open it pops the top page.
    Shortcut {
        sequence: "Escape"
        context: Qt.WindowShortcut
        onActivated: navigator.pop()
    }
    // Works with a modal dialog or menu open too.
    Shortcut {
        sequence: "Ctrl+Q"
        context: Qt.ApplicationShortcut
        enabled: shell.quitShortcutEnabled
        onActivated: shell.quit()
    }
}
