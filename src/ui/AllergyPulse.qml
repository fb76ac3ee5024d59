import QtQuick
import Tavrin.Core

// A pulsing red frame round a card or tile whose order carries allergies. Inactive, the child is shown as it is,
// with no frame, border or shadow and no room of its own.
Item {
    id: root

    property bool active: false
    property real radius: 16
    default property alias content: holder.data

    // The swing's value, 0 to 1 and back every 650 ms.
    property real value: 0
    readonly property bool pulsing: swing.running
    readonly property color borderColor: Qt.rgba((0xEF + (0xB9 - 0xEF) * value) / 255,
                                                 (0x44 + (0x1C - 0x44) * value) / 255,
                                                 (0x44 + (0x1C - 0x44) * value) / 255, 1)
    readonly property real shadowOpacity: 0.2 + 0.4 * value
    readonly property real shadowBlur: 6 + 12 * value

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    SequentialAnimation on value {
        id: swing
        running: root.active
        loops: Animation.Infinite
        NumberAnimation { from: 0; to: 1; duration: 650 }
        NumberAnimation { from: 1; to: 0; duration: 650 }
    }

    // The shadow: spread 1, fading out over the blur. Its rings are made only while the order has allergies (most
    // tiles and cards never have any).
    Item {
        objectName: "allergyShadow"
        anchors.fill: parent
        visible: root.active
        Repeater {
            model: root.active ? 4 : 0
            Rectangle {
                readonly property real grow: 1 + root.shadowBlur * (index + 1) / 4
                x: -grow
                y: -grow
                width: root.width + grow * 2
                height: root.height + grow * 2
                radius: root.radius + grow
                color: "transparent"
                border.width: Math.max(1, root.shadowBlur / 4)
                border.color: AppPalette.red500
                opacity: root.shadowOpacity * (1 - index / 4) / 2
            }
        }
    }

    Item {
        id: holder
        anchors.fill: parent
    }

    Rectangle {
        objectName: "allergyFrame"
        anchors.fill: parent
        visible: root.active
        color: "transparent"
        radius: root.radius
        border.width: 3
        border.color: root.borderColor
    }
}
