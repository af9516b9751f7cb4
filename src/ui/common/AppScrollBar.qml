import QtQuick
import QtQuick.Controls

// The scroll bar of a scrolling page, named after what it scrolls (the page's title), so a
// screen reader says what the bar moves and every control on screen has a name.
ScrollBar {
    property string label

    Accessible.name: label
}
