import QtQuick
import Tavrin.Core
import Tavrin.Diagnostics

// One sensor's tile of the Cold tab, 230 px wide: a snowflake or fridge mark with the name (and a battery mark at
// 20 % or below), the reading's age (red and bold once it is half an hour old), the temperature in the state's
// colour beside "no reading" or the range, and the graph of the recent temperatures when there are two or more.
Rectangle {
    id: tile

    property string name: ""
    property bool freezer: false
    // "warn", "unknown" or "ok".
    property string level: "unknown"
    property string temp: "—"
    property string note: ""
    property bool hasTime: false
    property string ago: ""
    property bool stale: false
    property bool lowBattery: false
    property var history: []
    property real limit: 5
    // The alarm colour (a dark red) as it is drawn.
    property color alarm: AppPalette.red700

    readonly property bool warn: level === "warn"
    readonly property color stateColour: warn ? alarm : level === "unknown" ? AppPalette.gray400 : AppPalette.green500
    readonly property color ground: warn ? Qt.tint(AppTheme.darkSurface, Qt.rgba(alarm.r, alarm.g, alarm.b, 0.18))
                                         : AppTheme.darkSurface

    width: 230
    height: column.implicitHeight + 24
    radius: 14
    color: ground
    border.width: warn ? 1.5 : 1
    border.color: warn ? alarm : AppTheme.darkLine

    Column {
        id: column
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 6

        Row {
            width: parent.width
            spacing: 6
            Text {
                id: kindMark
                text: tile.freezer ? "❄" : "▯"
                font.pixelSize: 17
                color: AppTheme.readable(tile.stateColour, tile.ground)
            }
            Text {
                objectName: "coldTile.name"
                width: parent.width - kindMark.implicitWidth - (tile.lowBattery ? battery.implicitWidth + 6 : 0) - 6
                text: tile.name
                font.pixelSize: 16
                font.weight: Font.Bold
                color: AppTheme.darkText
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                id: battery
                objectName: "coldTile.battery"
                visible: tile.lowBattery
                text: "⚠"
                font.pixelSize: 16
                color: AppTheme.readable(tile.alarm, tile.ground)
            }
        }
        Text {
            objectName: "coldTile.ago"
            visible: tile.hasTime
            text: "◷ " + tile.ago
            font.pixelSize: 13
            font.weight: tile.stale ? Font.Bold : Font.Normal
            color: tile.stale ? AppTheme.readable(tile.alarm, tile.ground) : AppTheme.readable(AppPalette.gray400, tile.ground)
        }
        Item {
            width: parent.width
            height: Math.max(tempText.implicitHeight, noteText.implicitHeight)
            Text {
                id: tempText
                objectName: "coldTile.temp"
                anchors.verticalCenter: parent.verticalCenter
                text: tile.temp
                font.pixelSize: 30
                font.weight: Font.Bold
                font.family: "DejaVu Sans Mono"
                color: AppTheme.readable(tile.stateColour, tile.ground)
            }
            Text {
                id: noteText
                objectName: "coldTile.note"
                anchors.left: tempText.right
                anchors.leftMargin: 8
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: tile.note
                font.pixelSize: 13
                color: AppTheme.readable(AppTheme.darkTextMuted, tile.ground)
                wrapMode: Text.Wrap
            }
        }
        ColdSpark {
            objectName: "coldTile.spark"
            visible: tile.history.length >= 2
            width: parent.width
            height: visible ? 30 : 0
            values: tile.history
            limit: tile.limit
            colour: tile.stateColour
            alarm: tile.alarm
        }
    }
}
