import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The parked tickets, in the order they were held: a tap puts one back on the ticket, the bin discards it. The list
// follows the table store while the sheet is open.
AppSheet {
    id: sheet

    required property QtObject register
    property QtObject asks: null

    objectName: "register.savedTickets"
    maxWidth: 640

    Connections {
        target: sheet.asks
        ignoreUnknownSignals: true
        function onSavedClosing() { sheet.answer(true) }
    }

    contentItem: Flickable {
        implicitHeight: column.implicitHeight
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: parent.width
            spacing: 8

            Text { text: "Saved tickets"; color: AppTheme.darkText; font.pixelSize: 18 * AppTheme.textFactor; font.weight: Font.Black }
            Text {
                visible: sheet.register !== null && sheet.register.bars.heldCount === 0
                text: "Nothing parked"
                color: AppTheme.darkTextMuted
                font.pixelSize: 16 * AppTheme.textFactor
            }
            Repeater {
                model: sheet.register ? sheet.register.bars.heldRows : []
                delegate: Rectangle {
                    id: row
                    required property var modelData
                    width: column.width
                    height: 64
                    radius: 10
                    color: AppTheme.darkControl
                    Text {
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.modelData.eatIn ? "◉" : "▣"
                        color: AppTheme.darkTextMuted
                        font.pixelSize: 20 * AppTheme.textFactor
                    }
                    Column {
                        x: 44
                        width: parent.width - 110
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            width: parent.width
                            text: row.modelData.title
                            color: AppTheme.darkText
                            font.pixelSize: 16 * AppTheme.textFactor
                            font.weight: Font.Bold
                            elide: Text.ElideRight
                        }
                        Text {
                            width: parent.width
                            text: row.modelData.subtitle
                            color: row.modelData.allergic ? AppPalette.red400 : AppTheme.darkTextMuted
                            font.pixelSize: 12 * AppTheme.textFactor
                            elide: Text.ElideRight
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        anchors.rightMargin: 60
                        onClicked: sheet.register.restoreHeld(row.modelData.id)
                    }
                    Item {
                        objectName: "saved.discard"
                        anchors.right: parent.right
                        width: 56
                        height: parent.height
                        Text { anchors.centerIn: parent; text: "✕"; color: AppPalette.red400; font.pixelSize: 20 * AppTheme.textFactor; font.weight: Font.Bold }
                        MouseArea { anchors.fill: parent; ToolTip.text: "Discard"; onClicked: sheet.register.removeHeld(row.modelData.id) }
                    }
                }
            }
        }
    }
}
