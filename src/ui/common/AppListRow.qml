import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A tappable list row: an optional glyph, the title, an optional subtitle and an optional
// trailing item. Named by its title; the accessibility Press runs the same handler as a tap.
ItemDelegate {
    id: control

    property string iconName
    property color iconColor: theme.onSurfaceVariant
    property bool mirrorIcon: false
    property string subtitle
    property color titleColor: theme.onSurface
    // Shown at the end of the row (a colour swatch, a switch's place).
    property Component trailing: null

    font.capitalization: Font.MixedCase
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.description: subtitle
    Accessible.onPressAction: if (control.enabled) control.clicked()

    contentItem: RowLayout {
        spacing: 16
        Icon {
            visible: control.iconName !== ""
            name: control.iconName
            mirrored: control.mirrorIcon && control.mirrored
            color: control.iconColor
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: control.text
                font: control.font
                color: control.enabled ? control.titleColor : Qt.alpha(theme.onSurface, 0.38)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignLeft
            }
            Label {
                Layout.fillWidth: true
                visible: control.subtitle !== ""
                text: control.subtitle
                color: theme.onSurfaceVariant
                font.pixelSize: control.font.pixelSize - 1
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignLeft
            }
        }
        Loader {
            active: control.trailing !== null
            visible: active
            sourceComponent: control.trailing
        }
    }
}
