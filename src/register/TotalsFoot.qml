import QtQuick
import Tavrin.Core

// The ticket's sums on a dark band: a table's round shows "THIS ROUND" only; a counter ticket its sub-total, the
// service charge (a tap takes it off or puts it back when it is removable), the VAT it contains and the total.
Rectangle {
    id: foot

    required property QtObject register
    readonly property QtObject reg: register

    objectName: "ticketPanel.totals"
    color: AppPalette.totalsNight
    height: rows.height + 16

    Column {
        id: rows
        x: 12
        y: 8
        width: parent.width - 24
        spacing: 4

        Item {
            width: parent.width
            height: 30
            visible: foot.reg.tableMode
            Text { text: "THIS ROUND"; color: AppTheme.darkText; font.pixelSize: 16 * AppTheme.textFactor; font.weight: Font.Black; anchors.verticalCenter: parent.verticalCenter }
            Text {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: foot.reg.totals.subTotalText
                color: AppTheme.darkText
                font.pixelSize: 20 * AppTheme.textFactor
                font.weight: Font.Black
            }
        }

        Item {
            width: parent.width
            height: 22
            visible: !foot.reg.tableMode
            Text { text: "Sub-total"; color: AppTheme.darkTextMuted; font.pixelSize: 14 * AppTheme.textFactor }
            Text { anchors.right: parent.right; text: foot.reg.totals.subTotalText; color: AppTheme.darkTextMuted; font.pixelSize: 14 * AppTheme.textFactor }
        }

        Item {
            objectName: "ticketPanel.service"
            width: parent.width
            height: foot.reg.totals.serviceRemovable ? 48 : 22
            visible: !foot.reg.tableMode && foot.reg.totals.serviceRow
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: (foot.reg.totals.serviceRemovable ? (foot.reg.totals.withService ? "✕ " : "+ ") : "") + foot.reg.totals.serviceLabel
                color: AppTheme.darkTextMuted
                font.pixelSize: 14 * AppTheme.textFactor
                font.strikeout: !foot.reg.totals.withService
            }
            Text {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: foot.reg.totals.serviceText
                color: AppTheme.darkTextMuted
                font.pixelSize: 14 * AppTheme.textFactor
            }
            MouseArea {
                anchors.fill: parent
                enabled: foot.reg.totals.serviceRemovable
                onClicked: foot.reg.setWithService(!foot.reg.totals.withService)
            }
        }

        Item {
            width: parent.width
            height: 20
            visible: !foot.reg.tableMode && foot.reg.totals.vatRow
            Text { text: foot.reg.totals.vatLabel; color: AppTheme.darkTextMuted; font.pixelSize: 13 * AppTheme.textFactor }
            Text { anchors.right: parent.right; text: foot.reg.totals.vatText; color: AppTheme.darkTextMuted; font.pixelSize: 13 * AppTheme.textFactor }
        }

        Item {
            width: parent.width
            height: 30
            visible: !foot.reg.tableMode
            Text { text: "TOTAL"; color: AppTheme.darkText; font.pixelSize: 16 * AppTheme.textFactor; font.weight: Font.Black; anchors.verticalCenter: parent.verticalCenter }
            Text {
                objectName: "ticketPanel.total"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: foot.reg.totals.ticketTotalText
                color: AppTheme.darkText
                font.pixelSize: 22 * AppTheme.textFactor
                font.weight: Font.Black
            }
        }
    }
}
