import QtQuick
import Tavrin.Core

// The selectable tile of every booking chooser: a box with rounded corners and a one-unit border, its words (17,
// weight 800), an optional second line (12) and an optional day mark, centred and scaled down to fit. Selected:
// filled in the primary colour; muted: greyed, still tappable. A tap anywhere runs `tapped`.
Rectangle {
    id: tile

    property string label: ""
    property string sub: ""
    property var count: undefined
    property bool stacked: false
    property bool selected: false
    property bool muted: false
    signal tapped()

    readonly property color fill: selected ? AppColors.primary : muted ? AppTheme.darkBackground : AppTheme.darkControl
    readonly property color ink: selected ? AppTheme.labelOn(AppColors.primary)
                                          : muted ? AppTheme.readable(AppTheme.darkTextMuted, fill) : AppTheme.darkText

    implicitWidth: 92
    implicitHeight: 52
    radius: 12
    color: fill
    border.width: 1
    border.color: selected ? AppColors.primary : AppTheme.darkLine
    Behavior on color { ColorAnimation { duration: 200 } }

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.checked: selected

    Column {
        id: content
        anchors.centerIn: parent
        spacing: 1
        scale: Math.min(1, (tile.width - 8) / Math.max(1, width), (tile.height - 4) / Math.max(1, height))

        Text {
            objectName: tile.objectName !== "" ? tile.objectName + ".label" : ""
            anchors.horizontalCenter: parent.horizontalCenter
            text: tile.label
            color: tile.ink
            font.pixelSize: 17
            font.weight: Font.ExtraBold
        }
        Text {
            objectName: tile.objectName !== "" ? tile.objectName + ".sub" : ""
            anchors.horizontalCenter: parent.horizontalCenter
            visible: tile.sub !== ""
            text: tile.sub
            color: tile.ink
            font.pixelSize: 12
        }
        DayMark {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: tile.count !== undefined && tile.count !== null
            count: tile.count !== undefined && tile.count !== null ? tile.count : ({ bookings: 0, guests: 0 })
            stacked: tile.stacked
            selected: tile.selected
        }
    }

    // At least 48 px to touch, around a smaller drawn tile.
    MouseArea {
        objectName: tile.objectName !== "" ? tile.objectName + ".touch" : ""
        anchors.centerIn: parent
        width: Math.max(48, tile.width)
        height: Math.max(48, tile.height)
        onClicked: tile.tapped()
    }
}
