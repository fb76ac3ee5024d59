import QtQuick
import QtQuick.Controls
import Tavrin.Core

// An on/off switch with a 48 px touch area. It shows `on` and asks for the change through `flipped(wanted)`; the
// owner decides (the switch does not change itself).
Item {
    id: root

    property bool on: false
    property bool enabled: true
    property color onColour: AppPalette.green600
    signal flipped(bool wanted)

    implicitWidth: 64
    implicitHeight: 48
    opacity: enabled ? 1 : 0.5

    Rectangle {
        id: track
        anchors.centerIn: parent
        width: 48
        height: 28
        radius: 14
        color: root.on ? root.onColour : AppTheme.darkLine
        border.width: 1
        border.color: root.on ? root.onColour : AppTheme.darkTextMuted

        Rectangle {
            width: 22
            height: 22
            radius: 11
            y: 3
            x: root.on ? parent.width - width - 3 : 3
            color: AppTheme.darkText
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: root.enabled
        onClicked: root.flipped(!root.on)
    }
}
