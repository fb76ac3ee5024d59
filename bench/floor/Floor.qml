import QtQuick
import QtQuick.Controls.Basic

// The floor of the cold-start measurement: a bare window with one button.
Rectangle {
    color: "#101418"

    Button {
        anchors.centerIn: parent
        text: "Start"
    }
}
