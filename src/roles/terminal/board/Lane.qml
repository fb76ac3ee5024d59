import QtQuick
import Tavrin.Core

// One lane of the board: a white box with a band in the lane's colour (its title and the number of its orders)
// over its tiles: a row of compact tiles scrolling sideways (`horizontal`), a list of full tiles (a lane of orders
// still being made), or a grid of compact tiles; "—" when it holds none. The band darkens within its hue where the
// white title would be under 4.5:1.
Rectangle {
    id: laneBox

    property QtObject lane: null
    property bool horizontal: false

    signal advance(string orderId)
    signal closeAsked(string orderId)
    signal details(string orderId)

    readonly property QtObject tiles: laneBox.lane ? laneBox.lane.tiles : null
    readonly property int count: tiles ? tiles.count : 0
    readonly property color band: laneBox.lane ? AppTheme.readable(laneBox.lane.colour, "white") : AppPalette.blue600

    objectName: "lane." + (laneBox.lane ? laneBox.lane.title : "")
    color: "white"
    radius: 12
    border.width: 1
    border.color: AppPalette.cardBorder
    clip: true

    Rectangle {
        id: header
        x: 1
        y: 1
        width: parent.width - 2
        height: 34
        radius: 11
        color: laneBox.band
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 11
            color: laneBox.band
        }
        Text {
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: laneBox.lane ? laneBox.lane.title : ""
            color: "white"
            font.pixelSize: 13
            font.weight: Font.Black
            font.letterSpacing: 0.8
        }
        Rectangle {
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(28, number.implicitWidth + 14)
            height: 22
            radius: 20
            color: Qt.darker(laneBox.band, 1.3)
            Text {
                id: number
                objectName: "laneCount." + (laneBox.lane ? laneBox.lane.title : "")
                anchors.centerIn: parent
                text: laneBox.count
                color: "white"
                font.pixelSize: 13
                font.bold: true
            }
        }
    }

    Item {
        id: body
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Text {
            anchors.centerIn: parent
            visible: laneBox.count === 0
            text: "—"
            color: AppTheme.readable(AppPalette.cardBorder, "white")
            font.pixelSize: 20
        }

        ListView {
            objectName: "laneRow." + (laneBox.lane ? laneBox.lane.title : "")
            anchors.fill: parent
            anchors.margins: 8
            visible: laneBox.horizontal && laneBox.count > 0
            orientation: ListView.Horizontal
            spacing: 8
            clip: true
            model: laneBox.horizontal ? laneBox.tiles : null
            delegate: MiniTile {
                required property var model
                row: model
                full: false
                width: 148
                height: ListView.view ? ListView.view.height : 128
                onAdvance: id => laneBox.advance(id)
                onCloseAsked: id => laneBox.closeAsked(id)
                onDetails: id => laneBox.details(id)
            }
        }

        ListView {
            objectName: "laneList." + (laneBox.lane ? laneBox.lane.title : "")
            anchors.fill: parent
            anchors.margins: 8
            visible: !laneBox.horizontal && laneBox.lane !== null && laneBox.lane.listsFull && laneBox.count > 0
            spacing: 8
            clip: true
            model: !laneBox.horizontal && laneBox.lane !== null && laneBox.lane.listsFull ? laneBox.tiles : null
            delegate: MiniTile {
                required property var model
                row: model
                full: true
                width: ListView.view ? ListView.view.width : 300
                onAdvance: id => laneBox.advance(id)
                onCloseAsked: id => laneBox.closeAsked(id)
                onDetails: id => laneBox.details(id)
            }
        }

        GridView {
            id: grid
            objectName: "laneGrid." + (laneBox.lane ? laneBox.lane.title : "")
            readonly property int columns: Math.max(1, Math.ceil((width + 8) / (164 + 8)))
            anchors.fill: parent
            anchors.margins: 8
            visible: !laneBox.horizontal && laneBox.lane !== null && !laneBox.lane.listsFull && laneBox.count > 0
            cellWidth: Math.floor((width + 8) / columns)
            cellHeight: 128 + 8
            clip: true
            model: !laneBox.horizontal && laneBox.lane !== null && !laneBox.lane.listsFull ? laneBox.tiles : null
            delegate: MiniTile {
                required property var model
                row: model
                full: false
                width: grid.cellWidth - 8
                height: 128
                onAdvance: id => laneBox.advance(id)
                onCloseAsked: id => laneBox.closeAsked(id)
                onDetails: id => laneBox.details(id)
            }
        }
    }
}
