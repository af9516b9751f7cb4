import QtQuick
import QtQuick.Controls
import Kestrine.Common

// One page of the viewer: the picture decoded at the size of its box, zoomed by a double click,
// the wheel or a pinch (0.2 to 10), panned while zoomed in, and dragged up or down by more than a
// tenth of the height to close the viewer. The full-size picture is loaded only while zoomed in.
Item {
    id: root

    required property url picture
    required property int index
    property real inset: 48
    property bool current: false
    property real zoom: 1
    signal dismissed()

    clip: true
    onCurrentChanged: if (!current) reset()

    function reset() {
        zoomAnimation.stop()
        zoom = 1
        mover.x = 0
        mover.y = 0
    }

    // Zooms to `target` keeping the point `p` (in the box's coordinates) where it is.
    function zoomTo(target, p, animated) {
        target = Math.max(0.2, Math.min(10, target))
        const tx = target > 1 ? -p.x * (target - 1) : 0
        const ty = target > 1 ? -p.y * (target - 1) : 0
        if (!animated) {
            zoom = target
            mover.x = tx
            mover.y = ty
            return
        }
        zoomAnimation.stop()
        zoomTarget.to = target
        moveX.to = tx
        moveY.to = ty
        zoomAnimation.start()
    }

    ParallelAnimation {
        id: zoomAnimation
        NumberAnimation { id: zoomTarget; target: root; property: "zoom"; duration: 200; easing.type: Easing.Bezier; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1] }
        NumberAnimation { id: moveX; target: mover; property: "x"; duration: 200; easing.type: Easing.Bezier; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1] }
        NumberAnimation { id: moveY; target: mover; property: "y"; duration: 200; easing.type: Easing.Bezier; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1] }
    }

    Item {
        id: box
        x: root.inset
        y: root.inset + 72 + dismissOffset
        width: root.width - 2 * root.inset
        height: root.height - 2 * (root.inset + 72)
        property real dismissOffset: 0
        Behavior on dismissOffset {
            enabled: !dismissDrag.active
            NumberAnimation { duration: 200 }
        }
        transform: [
            Scale { xScale: root.zoom; yScale: root.zoom },
            Translate { id: mover }
        ]

        Image {
            id: fitted
            anchors.fill: parent
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            source: root.picture
            sourceSize.width: width
            sourceSize.height: height
        }
        Image {
            id: fullSize
            anchors.fill: parent
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            source: root.zoom > 1 ? root.picture : ""
            visible: status === Image.Ready
        }
        Icon {
            anchors.centerIn: parent
            visible: fitted.status === Image.Error
            name: "block"
            size: 256
            color: "white"
        }
    }

    TapHandler {
        acceptedButtons: Qt.LeftButton
        onDoubleTapped: (eventPoint) => {
            // The point under the pointer in the box, before any zoom.
            const local = Qt.point(eventPoint.position.x - box.x, eventPoint.position.y - box.y)
            const target = Math.max(2, 2 * (Window.height - 144) / Window.width)
            if (target <= root.zoom)
                root.zoomTo(1, Qt.point(0, 0), true)
            else
                root.zoomTo(target, local, true)
        }
    }

    WheelHandler {
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        onWheel: (event) => {
            const p = Qt.point(event.x - box.x, event.y - box.y)
            const factor = Math.pow(1.2, event.angleDelta.y / 120)
            const target = Math.max(0.2, Math.min(10, root.zoom * factor))
            if (target <= 1) {
                root.zoomTo(target, Qt.point(0, 0), false)
                return
            }
            // Keep the point under the pointer in place.
            const bx = (p.x - mover.x) / root.zoom
            const by = (p.y - mover.y) / root.zoom
            root.zoom = target
            mover.x = p.x - bx * target
            mover.y = p.y - by * target
        }
    }

    PinchHandler {
        id: pinch
        target: null
        property real startScale: 1
        property real startZoom: 1
        // 6.4 accumulates the scale over gestures: measure from its value when this one began.
        onActiveChanged: if (active) { startScale = scale; startZoom = root.zoom }
        onScaleChanged: if (active) root.zoom = Math.max(0.2, Math.min(10, startZoom * scale / startScale))
    }

    DragHandler {
        id: panDrag
        target: null
        enabled: root.zoom > 1
        property real startX: 0
        property real startY: 0
        onActiveChanged: if (active) { startX = mover.x; startY = mover.y }
        onTranslationChanged: if (active) { mover.x = startX + translation.x; mover.y = startY + translation.y }
    }

    DragHandler {
        id: dismissDrag
        target: null
        enabled: root.zoom <= 1
        xAxis.enabled: false
        onTranslationChanged: if (active) box.dismissOffset = translation.y
        onActiveChanged: {
            if (active)
                return
            if (Math.abs(box.dismissOffset) > root.height / 10)
                root.dismissed()
            else
                box.dismissOffset = 0
        }
    }
}
