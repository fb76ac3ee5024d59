import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The hub link dot: blue and pulsing while the till is linked to the shop hub (or is the hub), red and steady
// otherwise, with its label on wide screens ("HUB", "LAN", "ON ITS OWN", "OFFLINE"). A tap calls `tapped` (the
// connected displays dialog). Its pulse (750 ms forwards and back) stops when the dot leaves the screen.
Item {
    id: dot

    property bool linked: false
    property bool flashing: false
    property string label: ""
    property string tooltip: ""
    property bool showLabel: true

    signal tapped()

    readonly property color tone: linked ? AppPalette.blue500 : AppPalette.red500
    readonly property bool pulsing: pulse.running
    property real glow: 1.0

    objectName: "connectionDot"
    implicitWidth: Math.max(48, row.width + 12)
    implicitHeight: 48

    SequentialAnimation {
        id: pulse
        running: dot.flashing && dot.visible
        loops: Animation.Infinite
        NumberAnimation { target: dot; property: "glow"; from: 1.0; to: 0.25; duration: 750; easing.type: Easing.InOutQuad }
        NumberAnimation { target: dot; property: "glow"; from: 0.25; to: 1.0; duration: 750; easing.type: Easing.InOutQuad }
        onRunningChanged: if (!running) dot.glow = 1.0
    }
    Component.onDestruction: pulse.stop()

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            radius: 8
            color: Qt.rgba(dot.tone.r, dot.tone.g, dot.tone.b, 0.7)
            opacity: dot.glow
            Rectangle {
                anchors.centerIn: parent
                width: 12
                height: 12
                radius: 6
                color: dot.tone
            }
        }
        Text {
            objectName: "connectionDot.label"
            anchors.verticalCenter: parent.verticalCenter
            visible: dot.showLabel
            text: dot.label
            color: AppTheme.readable(dot.tone, AppTheme.darkSurface)
            font.pixelSize: 13
            font.bold: true
        }
    }
    MouseArea {
        objectName: "connectionDot.touch"
        anchors.fill: parent
        hoverEnabled: true
        ToolTip.visible: containsMouse && dot.tooltip !== ""
        ToolTip.text: dot.tooltip
        onClicked: dot.tapped()
    }
}
