import QtQuick
import Tavrin.Core

// The Report tab's turnover view (also for picked hours): the headline tiles, "IN THE DRAWER", the hour chart,
// the sitting strip, "WHO TOOK THEM", "WHAT WAS NEVER TAKEN" and "WHAT SOLD". Everything it shows comes worked out
// in `view` (the state's); `byMoney` and `setByMoney` are the chart's switch.
Column {
    id: root

    property var view: ({})
    property bool wide: true
    property bool byMoney: false

    signal setByMoney(bool money)

    readonly property var drawer: view && view.drawer ? view.drawer : ({ rows: [] })
    readonly property var chart: view && view.chart ? view.chart : ({ bars: [], empty: true })
    readonly property var sitting: view && view.sitting ? view.sitting : ({ none: true })
    readonly property var staff: view && view.staff ? view.staff : ({ rows: [], empty: true })
    readonly property var given: view && view.given ? view.given : ({ tables: [], rows: [], nothing: true, footer: "" })
    readonly property var sold: view && view.sold ? view.sold : ({ rows: [], empty: true })

    spacing: 12

    // The headline tiles.
    Grid {
        id: tiles
        objectName: "report.figures"
        readonly property int cols: root.wide ? 4 : 2
        readonly property real tileWidth: (width - (cols - 1) * spacing) / cols
        width: parent.width
        columns: cols
        spacing: 8
        Repeater {
            model: root.view && root.view.figures ? root.view.figures : []
            delegate: Rectangle {
                id: tile
                required property var modelData
                objectName: "report.tile." + modelData.label
                width: tiles.tileWidth
                height: Math.max(64, tiles.tileWidth / (root.wide ? 2.6 : 2.3))
                radius: 10
                color: AppPalette.white
                border.color: AppPalette.cardBorder
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 14
                    width: parent.width - 28
                    spacing: 4
                    Text {
                        width: parent.width
                        text: tile.modelData.label
                        font.pixelSize: 12
                        font.bold: true
                        font.letterSpacing: 0.6
                        color: AppPalette.gray500
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "report.tileValue." + tile.modelData.label
                        width: parent.width
                        height: 30
                        text: tile.modelData.value
                        font.pixelSize: 22
                        font.bold: true
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 12
                        color: tile.modelData.ink
                    }
                }
            }
        }
    }

    ReportPanel {
        objectName: "report.drawer"
        width: parent.width
        title: "IN THE DRAWER"
        Text {
            visible: root.drawer.note === true
            width: parent.width
            wrapMode: Text.WordWrap
            text: "From the hub’s payment book — every screen, service charge and tips in. The figure to hold against the card terminal."
            font.pixelSize: 13
            color: AppPalette.gray500
        }
        Text {
            visible: root.drawer.empty === true
            text: "Nothing has been taken yet."
            font.pixelSize: 15
            color: AppPalette.gray500
        }
        Repeater {
            model: root.drawer.rows
            delegate: ReportLine {
                required property var modelData
                objectName: "report.drawerLine." + modelData.label
                label: modelData.label
                sub: modelData.sub
                value: modelData.value
                ink: modelData.ink
            }
        }
    }

    // The hour chart.
    ReportPanel {
        id: chartPanel
        objectName: "report.chart"
        readonly property real band: root.wide ? 180 : 132
        width: parent.width
        title: root.chart.title || ""
        Text {
            visible: root.chart.empty === true
            text: "Nothing was rung today."
            font.pixelSize: 15
            color: AppPalette.gray500
        }
        Row {
            id: bars
            visible: root.chart.empty !== true
            width: parent.width
            height: chartPanel.band + 20
            readonly property int count: root.chart.bars ? root.chart.bars.length : 0
            Repeater {
                model: root.chart.bars || []
                delegate: Item {
                    id: bar
                    required property var modelData
                    objectName: "report.bar." + modelData.hour
                    width: bars.count > 0 ? bars.width / bars.count : 0
                    height: bars.height
                    Rectangle {
                        id: column
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.bottom: hourText.top
                        anchors.bottomMargin: 2
                        width: Math.max(4, bar.width * 0.6)
                        height: bar.modelData.share * (chartPanel.band - 34) + 2
                        radius: 3
                        color: bar.modelData.busiest ? AppColors.primary : AppPalette.barIdle
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.bottom: column.top
                        anchors.bottomMargin: 2
                        text: bar.modelData.label
                        font.pixelSize: 11
                        color: AppPalette.nearBlack
                    }
                    Text {
                        id: hourText
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.bottom: parent.bottom
                        text: bar.modelData.hour
                        font.pixelSize: 11
                        color: AppPalette.gray500
                    }
                }
            }
        }
        Item {
            visible: root.chart.empty !== true
            width: parent.width
            height: 52
            Text {
                objectName: "report.busiest"
                anchors.left: parent.left
                anchors.right: chartSwitch.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                visible: (root.chart.busiest || "") !== ""
                text: root.chart.busiest || ""
                font.pixelSize: 14
                font.bold: true
                color: AppPalette.amber700
                elide: Text.ElideRight
            }
            ReportSwitch {
                id: chartSwitch
                name: "report.chartSwitch"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                backdrop: AppPalette.white
                options: ["Orders", "Money"]
                selected: root.byMoney ? 1 : 0
                onChosen: index => root.setByMoney(index === 1)
            }
        }
    }

    // The sitting strip.
    Rectangle {
        objectName: "report.sitting"
        width: parent.width
        height: 64
        radius: 10
        color: AppPalette.orange50
        border.color: AppPalette.amberStripBorder
        Row {
            anchors.verticalCenter: parent.verticalCenter
            x: 16
            spacing: 12
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Average sitting"
                font.pixelSize: 15
                font.bold: true
                color: AppPalette.nearBlack
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.sitting.none === true
                text: "no table settled yet"
                font.pixelSize: 15
                color: AppPalette.gray500
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.sitting.none !== true
                text: root.sitting.minutes || ""
                font.pixelSize: 24
                font.bold: true
                color: AppPalette.amber700
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.sitting.none !== true
                text: root.sitting.line || ""
                font.pixelSize: 14
                color: AppPalette.gray500
            }
        }
    }

    ReportPanel {
        objectName: "report.staff"
        width: parent.width
        title: "WHO TOOK THEM"
        Text {
            visible: root.staff.empty === true
            text: "Nobody has rung anything yet."
            font.pixelSize: 15
            color: AppPalette.gray500
        }
        Repeater {
            model: root.staff.rows
            delegate: ReportLine {
                required property var modelData
                label: modelData.label
                sub: modelData.sub
                value: modelData.value
                ink: modelData.ink
            }
        }
    }

    ReportPanel {
        objectName: "report.given"
        width: parent.width
        title: "WHAT WAS NEVER TAKEN"
        Repeater {
            model: root.given.tables
            delegate: ReportLine {
                required property var modelData
                label: modelData.label
                sub: modelData.sub
                value: modelData.value
                ink: modelData.ink
            }
        }
        Text {
            visible: root.given.nothing === true
            text: "Nothing was taken off a bill today."
            font.pixelSize: 15
            color: AppPalette.gray500
        }
        Repeater {
            model: root.given.rows
            delegate: ReportLine {
                required property var modelData
                label: modelData.label
                sub: modelData.sub
                value: modelData.value
                ink: modelData.ink
            }
        }
        Text {
            objectName: "report.givenFooter"
            visible: root.given.footer !== ""
            text: root.given.footer || ""
            font.pixelSize: 13
            font.bold: true
            color: AppPalette.gray500
        }
    }

    ReportPanel {
        objectName: "report.sold"
        width: parent.width
        title: "WHAT SOLD"
        Text {
            visible: root.sold.empty === true
            text: "Nothing yet."
            font.pixelSize: 15
            color: AppPalette.gray500
        }
        Repeater {
            model: root.sold.rows
            delegate: Item {
                id: soldRow
                required property var modelData
                width: parent ? parent.width : 0
                height: 34
                Text {
                    id: qty
                    width: 44
                    anchors.verticalCenter: parent.verticalCenter
                    text: soldRow.modelData.qty
                    font.pixelSize: 16
                    font.bold: true
                    color: AppTheme.readable(AppColors.primary, AppPalette.white)
                }
                Text {
                    anchors.left: qty.right
                    anchors.right: amountText.left
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: soldRow.modelData.name
                    font.pixelSize: 15
                    color: AppPalette.nearBlack
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Text {
                    id: amountText
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: soldRow.modelData.amount
                    font.pixelSize: 15
                    color: AppPalette.gray500
                }
            }
        }
    }
}
