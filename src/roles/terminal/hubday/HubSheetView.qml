import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The Sheet view: one line per order, earliest first, under column titles, every other line shaded; a cancelled
// or refunded order is grey and struck through (but for its status and tender). Under a heavier rule the totals,
// what is still unpaid, and the hub's money by card and cash with what was taken. It scrolls sideways.
Item {
    id: root

    property QtObject st: null
    readonly property var columns: [["TIME", 58, "time"], ["NO", 54, "no"], ["PLACE", 86, "place"],
                                    ["ITEMS", 300, "items"], ["STATUS", 84, "status"], ["PAID BY", 74, "paidBy"],
                                    ["SALES", 84, "sales"], ["SERVICE", 84, "service"], ["TOTAL", 90, "total"]]
    readonly property real tableWidth: 58 + 54 + 86 + 300 + 84 + 74 + 84 + 84 + 90 + 24
    readonly property var totals: st ? st.sheetTotals : ({})
    readonly property color paper: AppPalette.white
    readonly property color shade: AppPalette.sheetShade

    function alignedRight(i) { return i >= 6 }

    Flickable {
        id: sideways
        objectName: "hub.sheet"
        anchors.fill: parent
        contentWidth: Math.max(width, root.tableWidth)
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        clip: true

        Column {
            width: Math.max(sideways.width, root.tableWidth)
            height: sideways.height

            Row {
                id: titles
                x: 12
                height: 36
                Repeater {
                    model: root.columns
                    delegate: Text {
                        required property var modelData
                        required property int index
                        width: modelData[1]
                        height: titles.height
                        verticalAlignment: Text.AlignVCenter
                        horizontalAlignment: root.alignedRight(index) ? Text.AlignRight : Text.AlignLeft
                        rightPadding: 6
                        text: modelData[0]
                        font.pixelSize: 12
                        font.bold: true
                        color: AppTheme.readable(AppPalette.hubMuted, root.paper)
                    }
                }
            }

            ListView {
                id: rows
                width: parent.width
                height: parent.height - titles.height - foot.height
                clip: true
                model: root.st ? root.st.sheetModel : null
                delegate: Rectangle {
                    required property var row
                    width: ListView.view.width
                    height: 36
                    color: row.shaded ? root.shade : root.paper
                    Row {
                        x: 12
                        height: parent.height
                        Repeater {
                            model: root.columns
                            delegate: Text {
                                required property var modelData
                                required property int index
                                readonly property string field: modelData[2]
                                width: modelData[1]
                                height: 36
                                verticalAlignment: Text.AlignVCenter
                                horizontalAlignment: root.alignedRight(index) ? Text.AlignRight : Text.AlignLeft
                                rightPadding: 6
                                text: row[field] || ""
                                elide: Text.ElideRight
                                font.pixelSize: 13
                                font.family: "DejaVu Sans Mono"
                                font.bold: field === "no" || field === "total" || (field === "status" && row.unpaid)
                                font.strikeout: row.crossed && field !== "status" && field !== "paidBy"
                                color: AppTheme.readable(row.crossed ? AppPalette.hubGrey
                                                         : field === "status" && row.unpaid ? AppPalette.hubBrown : AppPalette.nearBlack,
                                                         row.shaded ? root.shade : root.paper)
                            }
                        }
                    }
                }
            }

            Column {
                id: foot
                width: parent.width
                Rectangle {
                    width: parent.width
                    height: 2
                    color: AppPalette.nearBlack
                }
                HubSheetTotal {
                    place: root.totals.sales || ""
                    sales: root.totals.salesMoney || ""
                    service: root.totals.service || ""
                    total: root.totals.total || ""
                }
                HubSheetTotal {
                    visible: (root.totals.unpaid || "") !== ""
                    place: "Unpaid"
                    total: root.totals.unpaid || ""
                    red: true
                }
                HubSheetTotal {
                    visible: root.totals.book === true
                    place: root.totals.cardLabel || ""
                    total: root.totals.card || ""
                }
                HubSheetTotal {
                    visible: root.totals.book === true
                    place: root.totals.cashLabel || ""
                    total: root.totals.cash || ""
                }
                HubSheetTotal {
                    visible: root.totals.book === true
                    place: "Taken"
                    total: root.totals.taken || ""
                    shaded: true
                }
            }
        }
    }
}
