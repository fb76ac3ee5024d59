import QtQuick
import Tavrin.Core

// One option group in the picker: its header band (a required group without a pick in red) with the allowance
// caption and the count, then its tiles: the none and all tiles when offered and the values for sale. A serve
// group shows big choices of every value instead.
Column {
    id: group

    required property QtObject picker
    required property var entry
    property real scale_: 1
    property int perRow: 0

    spacing: 6

    // The header band.
    Rectangle {
        visible: !group.entry.serve
        width: group.width
        height: 44
        radius: 6
        color: group.entry.missing ? AppPalette.darkRedFill : AppTheme.darkControl
        Rectangle { width: 4; height: parent.height; radius: 2; color: group.entry.missing ? AppPalette.red500 : AppColors.primary }
        Text {
            x: 12
            width: parent.width - 70
            anchors.verticalCenter: parent.verticalCenter
            text: group.entry.heading + "   " + group.entry.caption
            color: AppTheme.darkText
            font.pixelSize: 13 * AppTheme.textFactor
            font.weight: Font.Bold
            elide: Text.ElideRight
        }
        Text {
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: group.entry.countText
            color: group.entry.missing ? AppPalette.red300 : AppTheme.darkTextMuted
            font.pixelSize: 13 * AppTheme.textFactor
            font.weight: Font.Bold
        }
    }

    Text {
        visible: group.entry.serve
        text: group.entry.serveHeading
        color: AppTheme.darkText
        font.pixelSize: 15 * AppTheme.textFactor
        font.weight: Font.Black
    }

    // A serve group's big choices.
    Row {
        visible: group.entry.serve
        width: group.width
        spacing: 8
        Repeater {
            model: group.entry.serve ? group.entry.tiles : []
            delegate: Rectangle {
                id: big
                required property var modelData
                width: (group.width - 8 * (group.entry.tiles.length - 1)) / Math.max(1, group.entry.tiles.length)
                height: 50
                radius: 10
                color: modelData.chosen ? AppColors.primary : AppTheme.darkControl
                border.width: modelData.chosen ? 2 : 1
                border.color: modelData.chosen ? AppColors.primary : AppTheme.darkLine
                Text {
                    anchors.centerIn: parent
                    width: parent.width - 8
                    horizontalAlignment: Text.AlignHCenter
                    text: big.modelData.label
                    color: big.modelData.chosen ? AppTheme.labelOn(AppColors.primary) : AppTheme.darkText
                    font.pixelSize: 15 * AppTheme.textFactor
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                }
                MouseArea { anchors.fill: parent; onClicked: group.picker.tapServe(group.entry.index, big.modelData.value) }
            }
        }
    }

    Flow {
        visible: !group.entry.serve
        width: group.width
        spacing: 6
        Repeater {
            model: group.entry.serve ? [] : group.entry.tiles
            delegate: OptionTile {
                required property var modelData
                scale_: group.scale_
                width: group.perRow > 0 ? (group.width - (group.perRow - 1) * 6) / group.perRow : 124 * group.scale_
                label: modelData.label
                priceText: modelData.priceText
                image: modelData.image
                icon: modelData.icon
                chosen: modelData.chosen
                holds: modelData.holds
                onTapped: modelData.kind === "none" ? group.picker.tapNone(group.entry.index)
                          : modelData.kind === "all" ? group.picker.tapAll(group.entry.index)
                          : group.picker.tap(group.entry.index, modelData.value)
                onHeld: group.picker.hold(group.entry.index, modelData.value)
            }
        }
    }
}
