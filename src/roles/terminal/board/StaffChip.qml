import QtQuick
import Tavrin.Core

// One server's chip in today's history: the name over the count and takings; filled in the brand's colour while
// chosen. A tap calls `tapped` with the chip's key (empty for "Everyone").
Rectangle {
    id: chip

    property string key: ""
    property string name: ""
    property string sums: ""
    property bool selected: false

    signal tapped(string key)

    readonly property color face: selected ? AppColors.primary : "white"

    objectName: "staffChip." + (key === "" ? "Everyone" : key)
    implicitWidth: Math.max(96, Math.max(nameText.implicitWidth, sumsText.implicitWidth) + 24)
    implicitHeight: 56
    radius: 10
    color: face
    border.width: 1
    border.color: selected ? AppColors.primary : AppPalette.cardBorder

    Column {
        anchors.centerIn: parent
        spacing: 2
        Text {
            id: nameText
            anchors.horizontalCenter: parent.horizontalCenter
            text: chip.name
            color: chip.selected ? AppTheme.labelOn(chip.face) : AppPalette.nearBlack
            font.pixelSize: 14
            font.weight: Font.ExtraBold
        }
        Text {
            id: sumsText
            anchors.horizontalCenter: parent.horizontalCenter
            text: chip.sums
            color: chip.selected ? AppTheme.readable(Qt.rgba(1, 1, 1, 0.7), chip.face) : AppPalette.gray500
            font.pixelSize: 13
            font.bold: true
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: chip.tapped(chip.key)
    }
}
