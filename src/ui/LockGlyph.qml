import QtQuick

// A small padlock, open or shut.
Item {
    id: root

    property bool open: false
    property color color: "white"

    implicitWidth: 16
    implicitHeight: 18

    Rectangle {
        // The shackle; an open lock's stands lifted to one side.
        x: root.open ? root.width * 0.45 : root.width * 0.2
        y: root.open ? -root.height * 0.12 : 0
        width: root.width * 0.6
        height: root.height * 0.6
        radius: width / 2
        color: "transparent"
        border.color: root.color
        border.width: 2
    }

    Rectangle {
        y: root.height * 0.42
        width: root.width
        height: root.height * 0.58
        radius: 2
        color: root.color
    }
}
