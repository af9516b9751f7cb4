import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrine.Common

// Crop and flip: the picture as it will be written, the kept part framed with handles at its
// corners, the aspect presets and the flips below; Save writes the file under its own name.
Page {
    id: page

    // ImageCropModel
    property QtObject model: null
    // A failed write's message stands above the presets, not over them.
    readonly property real snackbarClearance: footer ? footer.height : 0

    background: Rectangle { color: "black" }

    header: ToolBar {
        height: 64
        background: Rectangle { color: "black" }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            AppButton {
                text: texts.tr.imageEditor.cancel
                overrideColor: "white"
                enabled: !page.model.busy
                onClicked: page.model.cancel()
            }
            Item { Layout.fillWidth: true }
            BusyIndicator {
                running: page.model.busy
                visible: running
                Layout.preferredHeight: 40
            }
            AppButton {
                text: texts.tr.imageEditor.save
                variant: "filled"
                enabled: !page.model.busy
                onClicked: page.model.save()
            }
        }
    }

    footer: Flickable {
        height: presets.implicitHeight + 24
        contentWidth: Math.max(width, presets.implicitWidth + 24)
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        RowLayout {
            id: presets
            anchors.centerIn: parent
            spacing: 8
            AppChip { text: texts.tr.imageEditor.free; chosen: page.model.aspect === "free"; onClicked: page.model.setAspect("free") }
            AppChip { text: texts.tr.imageEditor.original; chosen: page.model.aspect === "original"; onClicked: page.model.setAspect("original") }
            AppChip { text: texts.tr.imageEditor.square; chosen: page.model.aspect === "square"; onClicked: page.model.setAspect("square") }
            AppChip { text: texts.tr.imageEditor.reset; iconName: "restart_alt"; onClicked: page.model.reset() }
            AppChip { text: texts.tr.imageEditor.flipHorizontally; iconName: "flip"; chosen: page.model.flipHorizontal; onClicked: page.model.flipHorizontally() }
            AppChip { text: texts.tr.imageEditor.flipVertically; iconName: "flip"; chosen: page.model.flipVertical; onClicked: page.model.flipVertically() }
        }
    }

    Item {
        id: area
        anchors.fill: parent
        anchors.margins: 24

        readonly property real fit: Math.min(width / page.model.imageWidth, height / page.model.imageHeight)
        readonly property real shownWidth: page.model.imageWidth * fit
        readonly property real shownHeight: page.model.imageHeight * fit
        readonly property real imageLeft: (width - shownWidth) / 2
        readonly property real imageTop: (height - shownHeight) / 2

        // The crop in the file's pixels → on screen, through the flips shown.
        function toScreen(r) {
            const x = page.model.flipHorizontal ? page.model.imageWidth - r.x - r.width : r.x
            const y = page.model.flipVertical ? page.model.imageHeight - r.y - r.height : r.y
            return Qt.rect(imageLeft + x * fit, imageTop + y * fit, r.width * fit, r.height * fit)
        }
        // A rectangle on screen → the file's pixels.
        function fromScreen(x, y, w, h) {
            let fx = (x - imageLeft) / fit, fy = (y - imageTop) / fit
            const fw = w / fit, fh = h / fit
            if (page.model.flipHorizontal) fx = page.model.imageWidth - fx - fw
            if (page.model.flipVertical) fy = page.model.imageHeight - fy - fh
            page.model.setCrop(Math.round(fx), Math.round(fy), Math.round(fw), Math.round(fh))
        }

        Image {
            x: area.imageLeft
            y: area.imageTop
            width: area.shownWidth
            height: area.shownHeight
            source: page.model.source
            sourceSize.width: width
            sourceSize.height: height
            asynchronous: true
            mirror: page.model.flipHorizontal
            transform: Scale { origin.y: area.shownHeight / 2; yScale: page.model.flipVertical ? -1 : 1 }
        }

        Item {
            id: frame
            readonly property rect shown: area.toScreen(page.model.crop)
            x: shown.x
            y: shown.y
            width: shown.width
            height: shown.height

            Rectangle {
                anchors.fill: parent
                color: "transparent"
                border.color: "white"
                border.width: 2
            }
            DragHandler {
                id: moveDrag
                target: null
                property rect start
                onActiveChanged: if (active) start = frame.shown
                onTranslationChanged: if (active) area.fromScreen(start.x + translation.x, start.y + translation.y, start.width, start.height)
            }
            Repeater {
                model: [[0, 0], [1, 0], [0, 1], [1, 1]]
                Rectangle {
                    required property var modelData
                    width: 24
                    height: 24
                    radius: 12
                    color: "white"
                    x: modelData[0] * frame.width - 12
                    y: modelData[1] * frame.height - 12
                    DragHandler {
                        target: null
                        property rect start
                        onActiveChanged: if (active) start = frame.shown
                        onTranslationChanged: {
                            if (!active)
                                return
                            const right = parent.modelData[0] === 1, bottom = parent.modelData[1] === 1
                            let x = start.x, y = start.y, w = start.width, h = start.height
                            if (right) w += translation.x; else { x += translation.x; w -= translation.x }
                            if (bottom) h += translation.y; else { y += translation.y; h -= translation.y }
                            area.fromScreen(x, y, Math.max(8, w), Math.max(8, h))
                        }
                    }
                }
            }
        }
    }
}
