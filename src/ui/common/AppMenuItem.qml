import QtQuick
import QtQuick.Controls

// A menu entry named by its text. Qt gives menu entries no accessible Press; here Press
// triggers the entry as a click does.
MenuItem {
    id: control

    font.capitalization: Font.MixedCase
    Accessible.role: Accessible.MenuItem
    Accessible.name: text
    Accessible.onPressAction: if (control.enabled) control.triggered()
}
