import QtQuick
import Tavrin.Core

// A tile of the side column: a 26 px sign over its label in capitals, filled in the primary colour when chosen.
Rectangle {
    id: tile

    property string label: ""
    property string glyph: ""
    property bool selected: false

    signal tapped()
    signal held()

    width: 100
    height: visible ? 84 : 0
    radius: 12
    color: selected ? AppColors.primary : Qt.rgba(AppColors.primary.r, AppColors.primary.g, AppColors.primary.b, 0.18)

    Column {
        anchors.centerIn: parent
        width: parent.width - 8
        spacing: 4
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: tile.glyph
            color: tile.selected ? AppTheme.labelOn(AppColors.primary) : AppTheme.darkText
            font.pixelSize: 26 * AppTheme.textFactor
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: tile.label
            color: tile.selected ? AppTheme.labelOn(AppColors.primary) : AppTheme.darkText
            font.pixelSize: 13 * AppTheme.textFactor
            font.weight: Font.Black
            maximumLineCount: 2
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: tile.tapped()
        onPressAndHold: tile.held()
    }
}
