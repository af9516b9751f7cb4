import QtQuick

// A glyph of the Material Icons font, named by its ligature ("settings", "photo_camera").
// Decoration only: the control around it carries the accessible name.
Text {
    id: icon

    property string name
    property real size: 24
    // Glyphs that point somewhere (back, about) turn round in right-to-left text.
    property bool mirrored: false

    text: name
    font.family: "Material Icons"
    font.pixelSize: size
    // The Material style upper-cases button fonts, which would break the ligature.
    font.capitalization: Font.MixedCase
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    width: size
    height: size
    Accessible.ignored: true
    transform: Scale {
        origin.x: icon.width / 2
        xScale: icon.mirrored ? -1 : 1
    }
}
