import QtQuick
import Tavrin.Core

// The normal and fast mode switch, 260 × 40: the half in force filled in the primary colour; a tap on the other
// half switches.
Rectangle {
    id: chip

    required property QtObject register

    objectName: "register.fastMode"
    width: 260
    height: 52
    radius: 10
    color: "transparent"
    border.width: 1.5
    border.color: AppColors.primary

    Row {
        anchors.fill: parent
        anchors.margins: 1.5
        Repeater {
            model: [false, true]
            delegate: Rectangle {
                id: half
                required property bool modelData
                readonly property bool chosen: chip.register.bars.fastMode === modelData
                width: (chip.width - 3) / 2
                height: chip.height - 3
                radius: 8
                color: chosen ? AppColors.primary : "transparent"
                Text {
                    anchors.centerIn: parent
                    text: half.modelData ? "⚡ Fast Mode" : "Normal Mode"
                    color: half.chosen ? AppTheme.labelOn(AppColors.primary) : AppTheme.darkTextMuted
                    font.pixelSize: 14 * AppTheme.textFactor
                    font.weight: Font.ExtraBold
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: !half.chosen
                    onClicked: chip.register.setFastMode(half.modelData)
                }
            }
        }
    }
}
