import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The journey bar: the time an order spent between its statuses, 3 px high, each span's width its share of the
// whole and its tooltip the span's name and length. `bar` is the map the journey's rules made ("plain",
// "segments" of {"weight", "colour", "tip"}).
Item {
    id: journeyBar

    property var bar: ({ plain: true, segments: [] })
    readonly property real total: {
        let sum = 0
        const segs = bar && bar.segments ? bar.segments : []
        for (let i = 0; i < segs.length; ++i)
            sum += segs[i].weight
        return sum
    }

    function colourOf(c) { return c === "primary" ? AppColors.primary : c }

    objectName: "journeyBar"
    implicitHeight: 3

    Rectangle {
        anchors.fill: parent
        radius: 1.5
        color: AppPalette.cardBorder
        visible: !journeyBar.bar || journeyBar.bar.plain
    }
    Row {
        anchors.fill: parent
        visible: journeyBar.bar && !journeyBar.bar.plain
        Repeater {
            model: journeyBar.bar && !journeyBar.bar.plain ? journeyBar.bar.segments : []
            delegate: Rectangle {
                required property var modelData
                width: journeyBar.total > 0 ? journeyBar.width * modelData.weight / journeyBar.total : 0
                height: journeyBar.height
                radius: 1.5
                color: journeyBar.colourOf(modelData.colour)
                ToolTip.text: modelData.tip
                ToolTip.visible: tipHover.hovered
                HoverHandler {
                    id: tipHover
                }
            }
        }
    }
}
