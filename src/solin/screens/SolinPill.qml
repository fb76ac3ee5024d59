import QtQuick
import Tavrin.Solin

// A short label on a fully rounded tile ("Coming soon", "Not set").
Rectangle {
    property alias text: label.text
    property color textColour: SolinColors.secondary
    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 8
    radius: height / 2
    color: SolinColors.field
    Text {
        id: label
        anchors.centerIn: parent
        color: parent.textColour
        font.pixelSize: 13
    }
}
