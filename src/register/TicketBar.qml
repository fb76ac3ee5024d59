import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The narrow layout's ticket: a raised bar with the last line (its quantity keys, a tap edits it), the bin that
// clears the ticket, the count and total, and "Ticket (<n>)". Pulling it up opens the ticket sheet.
Rectangle {
    id: bar

    required property QtObject register
    readonly property QtObject reg: register
    readonly property var last: reg.ticket.lastLine
    property real pull: 0

    signal openSheet()

    objectName: "register.ticketBar"
    height: content.height + 12
    color: AppTheme.darkSurface
    border.color: AppTheme.darkLine

    Column {
        id: content
        y: 6
        width: parent.width
        spacing: 4

        Rectangle {
            visible: bar.reg.ticket.hasLines
            anchors.horizontalCenter: parent.horizontalCenter
            width: 40
            height: 4
            radius: 2
            color: AppTheme.darkTextMuted
        }

        Item { width: 1; height: bar.pull; visible: bar.pull > 0 }

        // The last line.
        Item {
            objectName: "register.lastLine"
            visible: bar.reg.ticket.hasLines
            width: parent.width
            height: visible ? 56 : 0

            StepKey {
                id: minus
                x: 4
                anchors.verticalCenter: parent.verticalCenter
                glyph: bar.last.single ? "✕" : "−"
                danger: bar.last.single === true
                onTapped: bar.reg.stepLine(bar.last.index, -1)
            }
            Column {
                anchors.left: minus.right
                anchors.right: plus.left
                anchors.leftMargin: 4
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                Row {
                    width: parent.width
                    Text { text: bar.last.qtyText || ""; color: AppTheme.readable(AppColors.primary, AppTheme.darkSurface); font.pixelSize: 15 * AppTheme.textFactor; font.weight: Font.Black }
                    Text {
                        width: parent.width - 80 - x
                        text: bar.last.name || ""
                        color: AppTheme.darkText
                        font.pixelSize: 15 * AppTheme.textFactor
                        font.weight: Font.Bold
                        elide: Text.ElideRight
                    }
                }
                Text {
                    width: parent.width
                    visible: text !== ""
                    text: bar.last.options || ""
                    color: AppTheme.darkTextMuted
                    font.pixelSize: 12 * AppTheme.textFactor
                    elide: Text.ElideRight
                }
            }
            Text {
                anchors.right: plus.left
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                text: bar.last.total || ""
                color: AppTheme.darkText
                font.pixelSize: 15 * AppTheme.textFactor
                font.weight: Font.Bold
            }
            MouseArea {
                anchors.left: minus.right
                anchors.right: plus.left
                height: parent.height
                onClicked: bar.reg.editLine(bar.last.index)
            }
            StepKey {
                id: plus
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                glyph: "+"
                onTapped: bar.reg.stepLine(bar.last.index, 1)
            }
        }

        Row {
            x: 8
            width: parent.width - 16
            height: 52
            spacing: 8

            Item {
                objectName: "register.clearTicket"
                visible: bar.reg.ticket.hasLines
                width: 48
                height: 48
                anchors.verticalCenter: parent.verticalCenter
                Text { anchors.centerIn: parent; text: "✕"; color: AppPalette.red400; font.pixelSize: 22 * AppTheme.textFactor; font.weight: Font.Bold }
                MouseArea { anchors.fill: parent; ToolTip.text: "Clear ticket"; onClicked: bar.reg.clearTicket() }
            }
            Text {
                width: parent.width - ticketKey.width - (bar.reg.ticket.hasLines ? 64 : 8)
                anchors.verticalCenter: parent.verticalCenter
                text: bar.reg.ticket.hasLines ? bar.reg.ticket.countText + "   " + bar.reg.ticket.totalText : "Tap products to add"
                color: bar.reg.ticket.hasLines ? AppTheme.darkText : AppTheme.darkTextMuted
                font.pixelSize: 16 * AppTheme.textFactor
                font.weight: bar.reg.ticket.hasLines ? Font.Black : Font.Normal
                elide: Text.ElideRight
            }
            AppButton {
                id: ticketKey
                objectName: "register.ticketKey"
                anchors.verticalCenter: parent.verticalCenter
                height: 48
                text: "Ticket (" + bar.reg.ticket.itemCount + ")"
                enabled: bar.reg.ticket.hasLines
                backdrop: AppTheme.darkSurface
                onClicked: bar.openSheet()
            }
        }
    }

    // Pulling the bar up: resistance past 48 px; released past 28 px, or flung up, it opens the sheet.
    DragHandler {
        target: null
        xAxis.enabled: false
        onTranslationChanged: bar.pull = bar.reg.pullAfter(0, -translation.y)
        onActiveChanged: {
            if (active)
                return
            const pulled = bar.pull
            bar.pull = 0
            if (bar.reg.releaseOpensSheet(pulled, centroid.velocity.y))
                bar.openSheet()
        }
    }
}
