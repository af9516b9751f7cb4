import QtQuick
import QtQuick.Controls
import Kestrine.Common

// An information glyph whose help text shows while the pointer rests on it, at most 300 wide.
// The field it explains carries the same text as its accessible description.
Icon {
    id: help

    property string text

    name: "info_outline"
    color: theme.onSurfaceVariant

    HoverHandler {
        id: hover
    }

    ToolTip {
        visible: hover.hovered
        delay: 300
        contentItem: Label {
            width: Math.min(300, implicitWidth)
            text: help.text
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            color: theme.onInverseSurface
        }
        background: Rectangle {
            radius: 4
            color: theme.inverseSurface
        }
        width: Math.min(300, contentItem.implicitWidth) + leftPadding + rightPadding
    }
}
