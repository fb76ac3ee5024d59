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
    readonly property color waitColour: hot ? row.border : AppPalette.gray500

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
            border.color: tile.hot ? tile.row.border : AppPalette.cardBorder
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
                            // The order's number is always shown whole. In a full tile it takes what it needs of
                            // its three parts of the row, or more when the wait leaves room; a compact tile gives
                            // it the row (the wait goes to the line below). Where even that is too narrow its type
                            // grows smaller.
                            readonly property real room: parent.width - (tile.full ? link.width + 4 : 0) - warn.width - 4
                            property bool whole: true
                            // Its width at its own size (what the text reports shrinks with the fit).
                            TextMetrics {
                                id: refSize
                                font: ref.font
                                text: ref.text
                            }
                            width: Math.min(Math.ceil(refSize.advanceWidth) + 1,
                                            tile.full ? Math.max(room * 3 / 5, room - waitText.implicitWidth) : room)
                            anchors.verticalCenter: parent.verticalCenter
                            text: tile.row.ref || ""
                            color: AppPalette.nearBlack
                            font.pixelSize: 17
                            font.weight: Font.Black
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 10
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
                            color: AppTheme.readable(AppPalette.red600, tile.face)
                            font.pixelSize: 15
                        }
                        DetailsLink {
                            id: link
                            // A compact tile has it on the items' line, leaving the row to the number.
                            visible: tile.full
                            anchors.left: warn.right
                            anchors.leftMargin: 4
                            anchors.verticalCenter: parent.verticalCenter
                            orderId: tile.row.orderId || ""
                            backdrop: tile.face
                            onOpened: id => tile.details(id)
                        }
                        Text {
                            id: waitText
                            objectName: tile.full ? "tileWait." + (tile.row.orderId || "") : ""
                            visible: tile.full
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
                    Item {
                        width: parent.width
                        height: typeText.implicitHeight
                        Text {
                            id: typeText
                            width: parent.width - (compactWait.visible ? compactWait.implicitWidth + 6 : 0)
                            text: tile.row.typeLabel || ""
                            color: AppTheme.readable(tile.row.heatText || AppPalette.nearBlack, tile.face)
                            font.pixelSize: 13
                            font.bold: true
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        // A compact tile's wait, beside where the order goes.
                        Text {
                            id: compactWait
                            objectName: tile.full ? "" : "tileWait." + (tile.row.orderId || "")
                            visible: !tile.full
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: tile.row.wait || ""
                            color: AppTheme.readable(tile.waitColour, tile.face)
                            font.pixelSize: 13
                            font.weight: Font.Black
                        }
                    }
                    Item {
                        width: parent.width
                        height: Math.max(itemsText.implicitHeight, compactLink.visible ? compactLink.implicitHeight : 0)
                        Text {
                            id: itemsText
                            width: parent.width - (compactLink.visible ? compactLink.width + 6 : 0)
                            anchors.verticalCenter: parent.verticalCenter
                            text: tile.row.items || ""
                            color: AppTheme.readable(AppPalette.gray500, tile.face)
                            font.pixelSize: 12
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        DetailsLink {
                            id: compactLink
                            visible: !tile.full
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            orderId: tile.row.orderId || ""
                            backdrop: tile.face
                            onOpened: id => tile.details(id)
                        }
                    }
                    Text {
                        objectName: "tileNote." + (tile.row.orderId || "")
                        width: parent.width
                        visible: text !== ""
                        text: tile.row.note || ""
                        color: AppTheme.readable(AppPalette.amber700, tile.face)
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
                                color: AppPalette.nearBlack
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
                                    color: AppPalette.nearBlack
                                    font.pixelSize: 13
                                    wrapMode: Text.Wrap
                                }
                                Text {
                                    width: parent.width
                                    visible: text !== ""
                                    text: modelData.detail
                                    color: AppTheme.readable(AppPalette.gray500, tile.face)
                                    font.pixelSize: 12
                                    wrapMode: Text.Wrap
                                }
                                Text {
                                    width: parent.width
                                    visible: text !== ""
                                    text: modelData.notes
                                    color: AppTheme.readable(AppPalette.amber700, tile.face)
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
