import QtQuick
import Tavrin.Core

// The Report tab's bank view (the calendar day, 00:00–24:00): card and cash as the bank and the card processor
// count them, the breakdown from gross to net, and each payment of the window (at most 150 lines; the title gives
// them all). Everything comes worked out in `bank` (the state's view).
Column {
    id: root

    property var bank: ({})
    property bool wide: true

    readonly property var tiles: bank && bank.tiles ? bank.tiles : []
    readonly property var breakdown: bank && bank.breakdown ? bank.breakdown : []
    readonly property var payments: bank && bank.payments ? bank.payments : []

    spacing: 12

    Grid {
        id: grid
        objectName: "report.bankTiles"
        readonly property int cols: root.wide ? 4 : 2
        readonly property real tileWidth: (width - (cols - 1) * spacing) / cols
        width: parent.width
        columns: cols
        spacing: 8
        Repeater {
            model: root.tiles
            delegate: Rectangle {
                id: tile
                required property var modelData
                objectName: "report.bankTile." + modelData.label
                width: grid.tileWidth
                height: Math.max(84, grid.tileWidth / (root.wide ? 2.3 : 2.1))
                radius: 10
                color: AppPalette.white
                border.color: AppPalette.cardBorder
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 14
                    width: parent.width - 28
                    spacing: 3
                    Text {
                        width: parent.width
                        text: tile.modelData.label
                        font.pixelSize: 12
                        font.bold: true
                        color: AppPalette.gray500
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "report.bankTileValue." + tile.modelData.label
                        width: parent.width
                        height: 30
                        text: tile.modelData.value
                        font.pixelSize: 22
                        font.bold: true
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 12
                        color: tile.modelData.ink
                    }
                    Text {
                        width: parent.width
                        text: tile.modelData.sub
                        font.pixelSize: 12
                        color: AppPalette.gray500
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }

    ReportPanel {
        objectName: "report.breakdown"
        width: parent.width
        title: "BANK & DRAWER SETTLEMENT BREAKDOWN (00:00 – 24:00)"
        Repeater {
            model: root.breakdown
            delegate: Item {
                id: entry
                required property var modelData
                width: parent ? parent.width : 0
                height: modelData.divider === true ? 9 : 40
                Rectangle {
                    visible: entry.modelData.divider === true
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    height: 1
                    color: AppPalette.cardBorder
                }
                ReportLine {
                    visible: entry.modelData.divider !== true
                    width: entry.width
                    label: entry.modelData.label || ""
                    sub: entry.modelData.sub || ""
                    value: entry.modelData.value || ""
                    ink: entry.modelData.ink || AppPalette.nearBlack
                }
            }
        }
    }

    ReportPanel {
        objectName: "report.payments"
        width: parent.width
        title: root.bank && root.bank.paymentsTitle ? root.bank.paymentsTitle : ""
        Text {
            visible: root.payments.length === 0
            text: "No individual payment lines recorded for this date."
            font.pixelSize: 15
            color: AppPalette.gray500
        }
        Repeater {
            model: root.payments
            delegate: Item {
                id: pay
                required property var modelData
                required property int index
                objectName: "report.payment." + index
                width: parent ? parent.width : 0
                height: 40
                Text {
                    id: time
                    width: 72
                    anchors.verticalCenter: parent.verticalCenter
                    text: pay.modelData.time
                    font.pixelSize: 14
                    font.family: "DejaVu Sans Mono"
                    color: AppPalette.nearBlack
                }
                Rectangle {
                    id: badge
                    anchors.left: time.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: badgeText.implicitWidth + 14
                    height: 24
                    radius: 6
                    color: pay.modelData.card ? AppPalette.blue50 : AppPalette.emerald50
                    Text {
                        id: badgeText
                        anchors.centerIn: parent
                        text: pay.modelData.method
                        font.pixelSize: 12
                        font.bold: true
                        color: pay.modelData.card ? AppPalette.blue700 : AppPalette.hubGreen
                    }
                }
                Text {
                    anchors.left: badge.right
                    anchors.leftMargin: 10
                    anchors.right: refunded.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: pay.modelData.details
                    font.pixelSize: 14
                    color: AppPalette.nearBlack
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Text {
                    id: refunded
                    anchors.right: amount.left
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: pay.modelData.refunded
                    font.pixelSize: 12
                    color: AppPalette.red700
                }
                Text {
                    id: amount
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: pay.modelData.amount
                    font.pixelSize: 15
                    font.bold: true
                    color: pay.modelData.ink
                }
            }
        }
    }
}
