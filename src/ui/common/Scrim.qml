import QtQuick

// What lies under a modal dialog, sheet or drawer: darkened the same way in both themes (the
// Material style's dark dim is whitish).
Rectangle {
    color: Qt.alpha(theme.scrim, 0.32)

    Behavior on opacity {
        NumberAnimation {
            duration: 150
        }
    }
}
