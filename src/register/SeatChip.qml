import QtQuick
import Tavrin.Core

// A choice chip of the person bar.
Rectangle {
    id: chip

    property string label: ""
    property bool chosen: false

    signal tapped()

    width: Math.max(56, text.implicitWidth + 28)
    height: 48
    radius: 24
    color: chosen ? AppColors.primary : AppTheme.darkControl
    border.color: chosen ? AppColors.primary : AppTheme.darkLine

    Text {
        id: text
        anchors.centerIn: parent
        text: chip.label
        color: chip.chosen ? AppTheme.labelOn(AppColors.primary) : AppTheme.darkText
        font.pixelSize: 15 * AppTheme.textFactor
        font.weight: Font.Bold
    }
    MouseArea { anchors.fill: parent; onClicked: chip.tapped() }
}
