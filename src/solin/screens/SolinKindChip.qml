import QtQuick
import Tavrin.Solin

// One of the kind-of-shop chips: filled with the accent and its label dark when chosen, else a panel with the
// idle border. A label that does not fit is shrunk.
Rectangle {
    id: chip
    property string label: ""
    property bool chosen: false
    signal tapped()
    height: 48
    radius: 12
    color: chosen ? SolinColors.accent : SolinColors.panel
    border.width: chosen ? 0 : 1
    border.color: SolinColors.idleBorder
    Accessible.role: Accessible.RadioButton
    Accessible.name: label
    Accessible.checked: chosen
    Text {
        anchors.fill: parent
        anchors.margins: 6
        text: chip.label
        color: chip.chosen ? SolinColors.page : SolinColors.text
        font.pixelSize: 16
        font.weight: Font.DemiBold
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 11
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    MouseArea {
        anchors.fill: parent
        onClicked: chip.tapped()
    }
}
