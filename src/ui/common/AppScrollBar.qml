import QtQuick
import QtQuick.Controls

// The scroll bar of a scrolling page or dialog, for the pointer only: screen readers scroll the
// content itself, and a bar named like its page would stand beside the page's tab.
ScrollBar {
    Accessible.ignored: true
}
