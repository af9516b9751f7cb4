import QtQuick
import QtQuick.Controls

// A pop-up menu that "close everything above the home page" also closes.
Menu {
    id: menu

    onAboutToShow: popups.add(menu)
    onClosed: popups.remove(menu)
}
