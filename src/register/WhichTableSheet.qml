import QtQuick
import QtQuick.Controls
import Tavrin.Core

// "Which table?": the table of an eat-in counter ticket. The rooms (when there are two or more), the tables defined
// with their open tabs and the open tabs of tables not defined; without definitions a number field and "Open".
// A table that cannot be opened says why in red and the sheet stays.
AppSheet {
    id: sheet

    required property QtObject sheetState
    // The tile of a table; the floor plan's own can be given here.
    property Component tile: Component { TableTile {} }
    property string refusal: ""

    objectName: "register.whichTable"
    maxWidth: 900
    maxHeightShare: 0.82

    Connections {
        target: sheet.sheetState
        function onAnswered() { sheet.answer(true) }
        function onRefused(text) { sheet.refusal = text }
    }

    contentItem: Flickable {
        implicitHeight: column.implicitHeight
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: parent.width
            spacing: 12

            Text { text: "Which table?"; color: AppTheme.darkText; font.pixelSize: 17 * AppTheme.textFactor; font.weight: Font.Black }
            Text { text: "The guest pays at the table when they leave."; color: AppTheme.darkTextMuted; font.pixelSize: 13 * AppTheme.textFactor }

            Flow {
                visible: sheet.sheetState.rooms.length > 0
                width: parent.width
                spacing: 8
                Repeater {
                    model: [""].concat(sheet.sheetState.rooms)
                    delegate: SeatChip {
                        required property string modelData
                        label: modelData === "" ? "All" : modelData
                        chosen: sheet.sheetState.room === modelData
                        onTapped: sheet.sheetState.room = modelData
                    }
                }
            }

            Column {
                visible: !sheet.sheetState.hasDefinitions
                width: parent.width
                spacing: 6
                Row {
                    spacing: 8
                    AppTextField {
                        id: number
                        objectName: "whichTable.number"
                        width: Math.min(320, column.width - 170)
                        placeholderText: "New table number"
                        inputMethodHints: Qt.ImhDigitsOnly
                        property string label: "New table number"
                        onAccepted: sheet.sheetState.newTable(text)
                        Component.onCompleted: if (!sheet.sheetState.hasOpenTabs) forceActiveFocus()
                    }
                    AppButton {
                        objectName: "whichTable.open"
                        text: "Open"
                        enabled: !sheet.sheetState.busy
                        backdrop: AppTheme.darkSurface
                        onClicked: sheet.sheetState.newTable(number.text)
                    }
                }
                Text { text: "No tables defined yet — Manager → Tables"; color: AppTheme.darkTextMuted; font.pixelSize: 13 * AppTheme.textFactor }
            }

            Text {
                objectName: "whichTable.refusal"
                visible: sheet.refusal !== ""
                width: parent.width
                text: sheet.refusal
                color: AppPalette.red400
                font.pixelSize: 15 * AppTheme.textFactor
                wrapMode: Text.WordWrap
            }

            Flow {
                objectName: "whichTable.tables"
                width: parent.width
                spacing: 10
                Repeater {
                    model: sheet.sheetState.tiles
                    delegate: Loader {
                        id: holder
                        required property var modelData
                        width: Math.min(160, (column.width - 30) / 4)
                        height: 104
                        sourceComponent: sheet.tile
                        onLoaded: {
                            item.entry = Qt.binding(() => holder.modelData)
                            item.anchors.fill = holder
                            item.tapped.connect(() => {
                                sheet.refusal = ""
                                if (holder.modelData.stray)
                                    sheet.sheetState.openTab(holder.modelData.tabId)
                                else
                                    sheet.sheetState.openDefined(holder.modelData.number)
                            })
                        }
                    }
                }
            }
        }
    }
}
