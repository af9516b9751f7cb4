import QtQuick
import QtQuick.Controls
import Kestrine.Common

// "Refresh": a refresh glyph, or a small spinner while a scan runs. Pressing it during a scan
// starts another.
AppIconButton {
    id: button

    property bool scanning: false

    iconName: scanning ? "" : "refresh"
    tooltip: texts.tr.devicesPage.refresh
    iconColor: theme.onSurfaceVariant

    // A 16 px arc turning in the glyph's place.
    Canvas {
        id: spinner
        visible: button.scanning
        anchors.centerIn: parent
        width: 16
        height: 16
        property color stroke: theme.onSurfaceVariant
        onStrokeChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.lineWidth = 3
            ctx.lineCap = "round"
            ctx.strokeStyle = stroke
            ctx.beginPath()
            ctx.arc(8, 8, 6.5, 0, Math.PI * 1.5)
            ctx.stroke()
        }
        RotationAnimator on rotation {
            running: button.scanning && button.visible
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
        }
    }
}
