import QtQuick
import Tavrin.Core

// What the kitchen display shows with no order on screen: a large outlined check in a circle and
// "No active orders".
Item {
    id: root

    objectName: "kdsEmpty"

    Column {
        anchors.centerIn: parent
        spacing: 16

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 96
            height: 96
            radius: 48
            color: "transparent"
            border.color: AppPalette.gray400
            border.width: 4
            Text {
                anchors.centerIn: parent
                text: "✓"
                color: AppPalette.gray400
                font.pixelSize: 52
                font.bold: true
            }
        }
        Text {
            objectName: "kdsEmptyText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "No active orders"
            color: AppPalette.gray400
            font.pixelSize: 22
            font.bold: true
        }
    }
}
