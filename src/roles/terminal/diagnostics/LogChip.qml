import QtQuick
import Tavrin.Core

// A channel chip of the diagnostics log's filter bar: its icon and label, filled when selected. 48 px high.
Rectangle {
    id: chip

    property string label: ""
    property string icon: ""
    property bool selected: false
    signal tapped()

    readonly property color fill: selected ? AppColors.primary : AppTheme.darkControl

    implicitWidth: content.implicitWidth + 32
    implicitHeight: 48
    radius: 24
    color: fill
    border.width: 1
    border.color: selected ? AppColors.primary : AppTheme.darkLine

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 6
        Text {
            visible: chip.icon !== ""
            text: chip.icon
            font.pixelSize: 15
            color: chip.selected ? AppTheme.labelOn(chip.fill) : AppTheme.readable(AppTheme.darkText, chip.fill)
        }
        Text {
            text: chip.label
            font.pixelSize: 15
            font.weight: chip.selected ? Font.Bold : Font.DemiBold
            color: chip.selected ? AppTheme.labelOn(chip.fill) : AppTheme.readable(AppTheme.darkText, chip.fill)
        }
    }

    MouseArea {
        objectName: chip.objectName !== "" ? chip.objectName + ".touch" : ""
        anchors.fill: parent
        onClicked: chip.tapped()
    }
}
