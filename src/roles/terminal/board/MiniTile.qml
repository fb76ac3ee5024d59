import QtQuick
import Tavrin.Core

// One order in one lane of the board: its reference, how long it has waited (heating up as it waits), where it
// goes, its items and note, in full its lines, the stations at this lane's stages, in full the stamps of its steps,
// and the button that moves it on. A tap anywhere else moves it on too; a long press or "Details" opens its
// details. An order with allergies wears the pulsing allergy frame instead of a border. `row` is the lane model's
// row (see board_view.h for its roles); compact tiles are 148 wide without lines and stamps.
Item {
    id: tile

    property var row: ({})
    property bool full: true

    signal advance(string orderId)
    signal closeAsked(string orderId)
    signal details(string orderId)

    readonly property bool hot: row.hot === true
    readonly property color face: hot ? Qt.tint("white", row.fill) : "white"
    readonly property color waitColour: hot ? row.border : "#6B7280"

    objectName: "tile." + (row.orderId || "")
    implicitWidth: full ? 320 : 148
    implicitHeight: body.implicitHeight + button.implicitHeight + 16

    AllergyPulse {
        anchors.fill: parent
        active: tile.row.allergens === true
        radius: 10

        Rectangle {
            width: tile.width
            height: tile.height
            radius: 10
            color: tile.face
            border.width: tile.row.allergens === true ? 0 : (tile.hot ? tile.row.heatWidth : 1)
            border.color: tile.hot ? tile.row.border : "#E6E3DE"
            clip: true

            MouseArea {
                objectName: "tileTouch." + (tile.row.orderId || "")
                anchors.fill: parent
                onClicked: tile.advance(tile.row.orderId)
                onPressAndHold: tile.details(tile.row.orderId)
            }

            // What does not fit a compact tile is cut; its button stays at the bottom.
            Item {
                x: 8
                y: 8
                width: parent.width - 16
                height: parent.height - 16 - button.implicitHeight
                clip: true

                Column {
                    id: body
                    width: parent.width
                    spacing: 3

                    Item {
                        width: parent.width
                        height: 26
                        Text {
                            id: ref
                            // Its three parts of the row, or all it needs when the wait leaves room for it.
                            width: Math.max((parent.width - link.width - warn.width - 8) * 3 / 5,
                                            Math.min(implicitWidth,
                                                     parent.width - link.width - warn.width - 8 - waitText.implicitWidth))
                            anchors.verticalCenter: parent.verticalCenter
                            text: tile.row.ref || ""
                            color: "#1A1A1A"
                            font.pixelSize: 17
                            font.weight: Font.Black
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        Text {
                            id: warn
                            anchors.left: ref.right
                            anchors.verticalCenter: parent.verticalCenter
                            width: tile.row.allergens === true ? implicitWidth + 4 : 0
                            visible: tile.row.allergens === true
                            text: "⚠"
                            color: AppTheme.readable("#DC2626", tile.face)
                            font.pixelSize: 15
                        }
                        DetailsLink {
                            id: link
                            anchors.left: warn.right
                            anchors.leftMargin: 4
                            anchors.verticalCenter: parent.verticalCenter
                            orderId: tile.row.orderId || ""
                            backdrop: tile.face
                            onOpened: id => tile.details(id)
                        }
                        Text {
                            id: waitText
                            objectName: "tileWait." + (tile.row.orderId || "")
                            anchors.right: parent.right
                            anchors.left: link.right
                            anchors.leftMargin: 4
                            anchors.verticalCenter: parent.verticalCenter
                            horizontalAlignment: Text.AlignRight
                            text: tile.row.wait || ""
                            color: AppTheme.readable(tile.waitColour, tile.face)
                            font.pixelSize: 13
                            font.weight: Font.Black
                            elide: Text.ElideLeft
                        }
                    }
                    Text {
                        width: parent.width
                        text: tile.row.typeLabel || ""
                        color: AppTheme.readable(tile.row.heatText || "#1A1A1A", tile.face)
                        font.pixelSize: 13
                        font.bold: true
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Text {
                        width: parent.width
                        text: tile.row.items || ""
                        color: AppTheme.readable("#6B7280", tile.face)
                        font.pixelSize: 12
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Text {
                        objectName: "tileNote." + (tile.row.orderId || "")
                        width: parent.width
                        visible: text !== ""
                        text: tile.row.note || ""
                        color: AppTheme.readable("#B45309", tile.face)
                        font.pixelSize: 12
                        font.bold: true
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    Repeater {
                        model: tile.full ? (tile.row.lines || []) : []
                        delegate: Item {
                            required property var modelData
                            width: body.width
                            height: lineColumn.implicitHeight
                            Text {
                                width: 24
                                text: modelData.qty
                                color: "#1A1A1A"
                                font.pixelSize: 13
                                font.bold: true
                            }
                            Column {
                                id: lineColumn
                                x: 24
                                width: parent.width - 24
                                Text {
                                    width: parent.width
                                    text: modelData.name
                                    color: "#1A1A1A"
                                    font.pixelSize: 13
                                    wrapMode: Text.Wrap
                                }
                                Text {
                                    width: parent.width
                                    visible: text !== ""
                                    text: modelData.detail
                                    color: AppTheme.readable("#6B7280", tile.face)
                                    font.pixelSize: 12
                                    wrapMode: Text.Wrap
                                }
                                Text {
                                    width: parent.width
                                    visible: text !== ""
                                    text: modelData.notes
                                    color: AppTheme.readable("#B45309", tile.face)
                                    font.pixelSize: 12
                                    font.italic: true
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 4
                                    elide: Text.ElideRight
                                }
                            }
                        }
                    }
                    Repeater {
                        model: tile.row.strips || []
                        delegate: StationStrip {
                            required property var modelData
                            width: body.width
                            name: modelData.name
                            stationColour: modelData.colour
                            stageColour: modelData.stageColour
                            word: modelData.word
                            done: modelData.done
                        }
                    }
                    Stamps {
                        width: parent.width
                        visible: tile.full && text !== ""
                        line: tile.row.stamps || ""
                        backdrop: tile.face
                    }
                }
            }
            AdvanceButton {
                id: button
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 8
                can: tile.row.canAdvance === true
                label: tile.row.advanceLabel || ""
                green: tile.row.advanceGreen === true
                orderId: tile.row.orderId || ""
                onAdvance: id => tile.advance(id)
                onCloseAsked: id => tile.closeAsked(id)
            }
        }
    }
}
