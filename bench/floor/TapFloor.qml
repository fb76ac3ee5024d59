import QtQuick
import QtQuick.Controls.Basic

// The floor the register's taps are measured against: a bare window with one button whose tap changes a text.
Rectangle {
    width: 1280
    height: 800
    color: "#111827"

    property int taps: 0

    Button {
        objectName: "floor.button"
        anchors.centerIn: parent
        width: 200
        height: 64
        text: "Tap"
        onClicked: parent.taps++
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height / 2 + 60
        text: "Taps: " + parent.taps
        color: "#FFFFFF"
        font.pixelSize: 20
    }
}
