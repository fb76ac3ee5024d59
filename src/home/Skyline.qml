import QtQuick
import QtQuick.Shapes
import Tavrin.Core

// The dusk skyline drawn over the home screen's sky when the shop has no picture: buildings, a wheel, a tower with
// a lit window, a dome and a spire, all in one near-black, on a ground band across the bottom.
Item {
    id: sky

    readonly property color ink: AppPalette.skylineInk
    readonly property real y0: 0.78 * height
    // Buildings as (left, right, height) fractions, in drawing order.
    readonly property var buildings: [[0, 0.07, 0.10], [0.07, 0.12, 0.15], [0.12, 0.17, 0.09], [0.30, 0.35, 0.12],
                                      [0.35, 0.40, 0.17], [0.455, 0.487, 0.30], [0.50, 0.60, 0.14],
                                      [0.60, 0.64, 0.10], [0.83, 0.88, 0.13], [0.88, 0.94, 0.19], [0.94, 1.00, 0.11]]
    readonly property real wheelX: 0.235 * width
    readonly property real wheelY: y0 - 0.2 * height
    readonly property real wheelR: 0.105 * height

    objectName: "skyline"

    Rectangle {
        y: sky.y0
        width: sky.width
        height: sky.height - sky.y0
        color: sky.ink
    }
    Repeater {
        model: sky.buildings
        Rectangle {
            required property var modelData
            x: modelData[0] * sky.width
            y: sky.y0 - modelData[2] * sky.height
            width: (modelData[1] - modelData[0]) * sky.width
            height: modelData[2] * sky.height
            color: sky.ink
        }
    }
    // The wheel: its rim, twelve spokes and its post.
    Rectangle {
        x: sky.wheelX - sky.wheelR
        y: sky.wheelY - sky.wheelR
        width: 2 * sky.wheelR
        height: width
        radius: width / 2
        color: "transparent"
        border.color: sky.ink
        border.width: 0.011 * sky.height
    }
    Repeater {
        model: 12
        Rectangle {
            required property int index
            x: sky.wheelX
            y: sky.wheelY - height / 2
            width: sky.wheelR
            height: Math.max(1, 0.003 * sky.height)
            color: sky.ink
            transformOrigin: Item.Left
            rotation: index * 30
        }
    }
    Rectangle {
        x: 0.229 * sky.width
        y: sky.wheelY
        width: 0.012 * sky.width
        height: sky.y0 - sky.wheelY
        color: sky.ink
    }
    Rectangle {
        x: 0.471 * sky.width - 0.014 * sky.height
        y: sky.y0 - 0.265 * sky.height - 0.014 * sky.height
        width: 0.028 * sky.height
        height: width
        radius: width / 2
        color: AppPalette.skylineLight
        z: 1
    }
    // The tower's roof, the dome and the spire.
    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillColor: sky.ink
            startX: 0.455 * sky.width; startY: sky.y0 - 0.30 * sky.height
            PathLine { x: 0.471 * sky.width; y: sky.y0 - 0.36 * sky.height }
            PathLine { x: 0.487 * sky.width; y: sky.y0 - 0.30 * sky.height }
            PathLine { x: 0.455 * sky.width; y: sky.y0 - 0.30 * sky.height }
        }
        ShapePath {
            strokeWidth: -1
            fillColor: sky.ink
            startX: 0.665 * sky.width; startY: sky.y0
            PathQuad { controlX: 0.66 * sky.width; controlY: sky.y0 - 0.19 * sky.height; x: 0.69 * sky.width; y: sky.y0 - 0.245 * sky.height }
            PathQuad { controlX: 0.72 * sky.width; controlY: sky.y0 - 0.19 * sky.height; x: 0.715 * sky.width; y: sky.y0 }
            PathLine { x: 0.665 * sky.width; y: sky.y0 }
        }
        ShapePath {
            strokeWidth: -1
            fillColor: sky.ink
            startX: 0.76 * sky.width; startY: sky.y0
            PathLine { x: 0.782 * sky.width; y: sky.y0 - 0.36 * sky.height }
            PathLine { x: 0.804 * sky.width; y: sky.y0 }
            PathLine { x: 0.76 * sky.width; y: sky.y0 }
        }
    }
}
