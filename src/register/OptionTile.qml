import QtQuick
import Tavrin.Core

// One choice of the option picker: its picture (or icon), its label and its price line; filled in the primary
// colour while chosen. Tiles grow to a 48 px touch area at small scales.
Rectangle {
    id: tile

    property string label: ""
    property string priceText: ""
    property string image: ""
    property string icon: ""
    property bool chosen: false
    property bool holds: false
    property real scale_: 1

    signal tapped()
    signal held()

    width: 124 * scale_
    height: Math.max(48, (image !== "" ? 104 : 62) * scale_)
    radius: 10
    color: chosen ? AppColors.primary : AppTheme.darkControl
    border.width: chosen ? 2 : 1
    border.color: chosen ? AppColors.primary : AppTheme.darkLine
    Behavior on color { ColorAnimation { duration: 200 } }

    Column {
        anchors.centerIn: parent
        width: parent.width - 8
        spacing: 2
        Image {
            visible: tile.image !== ""
            width: parent.width
            height: 44 * tile.scale_
            source: tile.image !== "" ? Pictures.sizedImage(tile.image, 80) : ""
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }
        Text {
            visible: tile.image === "" && tile.icon !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            text: tile.icon
            color: tile.chosen ? AppTheme.labelOn(AppColors.primary) : AppTheme.darkText
            font.pixelSize: (14 * tile.scale_) * AppTheme.textFactor
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: tile.label
            color: tile.chosen ? AppTheme.labelOn(AppColors.primary) : AppTheme.darkText
            font.pixelSize: (12.5 * tile.scale_) * AppTheme.textFactor
            font.weight: Font.Bold
            maximumLineCount: 2
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: tile.priceText
            color: tile.chosen ? AppTheme.labelOn(AppColors.primary) : AppTheme.darkTextMuted
            font.pixelSize: (11 * tile.scale_) * AppTheme.textFactor
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: tile.tapped()
        onPressAndHold: if (tile.holds) tile.held()
    }
}
