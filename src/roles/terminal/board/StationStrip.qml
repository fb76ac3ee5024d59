import QtQuick
import Tavrin.Core

// One kitchen station of an order on its tile: the station's name in its colour on a tint of it with an edge of
// it, a check mark once its part is ready or served, and the stage word in the stage's colour. Both texts darken
// within their hue where the tint would take them under 4.5:1.
Rectangle {
    id: strip

    property string name: ""
    property color stationColour: AppPalette.cyan600
    property color stageColour: AppPalette.blue600
    property string word: ""
    property bool done: false

    readonly property color tint: Qt.tint("white", Qt.rgba(stationColour.r, stationColour.g, stationColour.b, 0.13))

    implicitHeight: 24
    radius: 6
    color: tint

    Rectangle {
        width: 3
        height: parent.height
        radius: 1.5
        color: strip.stationColour
    }
    Text {
        anchors.left: parent.left
        anchors.leftMargin: 9
        anchors.right: marks.left
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        text: strip.name
        color: AppTheme.readable(strip.stationColour, strip.tint)
        font.pixelSize: 12
        font.weight: Font.Black
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    Row {
        id: marks
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Text {
            visible: strip.done
            text: "✔"
            color: AppTheme.readable(strip.stageColour, strip.tint)
            font.pixelSize: 12
        }
        Text {
            text: strip.word
            color: AppTheme.readable(strip.stageColour, strip.tint)
            font.pixelSize: 12
            font.weight: Font.Black
        }
    }
}
