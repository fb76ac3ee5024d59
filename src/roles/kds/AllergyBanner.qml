import QtQuick
import Tavrin.Core

// The order's allergy strip: full width, red (#DC2626) with curved top corners, a warning sign and
// "ALLERGY: " with the allergens in capitals, on one line.
Item {
    id: root

    property string text: ""

    objectName: "allergyBanner"
    implicitHeight: 44

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: AppPalette.red600
        // Square lower corners: only the top ones curve.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }
    }
    Row {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        spacing: 8
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "⚠"
            color: "white"
            font.pixelSize: 20
        }
        Text {
            objectName: "allergyText"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 36
            text: root.text
            color: "white"
            font.pixelSize: 17
            font.bold: true
            elide: Text.ElideRight
        }
    }
}
