import QtQuick
import Tavrin.Core

// One serve mode: filled in the primary colour while it is the ticket's, else plain; its label scaled to fit.
Rectangle {
    id: button

    property string label: ""
    property bool selected: false

    signal tapped()

    height: 52
    radius: 12
    color: selected ? AppColors.primary : AppTheme.darkControl
    border.width: selected ? 2 : 1
    border.color: selected ? AppColors.primary : AppTheme.darkLine

    Text {
        anchors.centerIn: parent
        width: parent.width - 12
        horizontalAlignment: Text.AlignHCenter
        text: button.label
        color: button.selected ? AppTheme.labelOn(AppColors.primary) : AppTheme.darkText
        font.pixelSize: 16 * AppTheme.textFactor
        font.weight: Font.Bold
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 11
    }

    MouseArea {
        anchors.fill: parent
        onClicked: button.tapped()
    }
}
