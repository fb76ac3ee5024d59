import QtQuick
import Tavrin.Core

// The badge of one log line: a circle 30 px across with its channel's icon (a plain dot for a channel without
// one) in the badge colour. It pulses once when it starts showing a line (`start()`): over 900 ms on an ease-out
// curve its fill fades from the colour at 0.48 opacity to 0.14, and a glow around it fades away. `settled` once it
// is at rest.
Item {
    id: pulse

    property color colour: AppPalette.gray400
    property string icon: ""
    // The colour of the row it stands on.
    property color backdrop: AppTheme.darkBackground
    property real t: 1
    readonly property bool settled: !run.running
    readonly property color resting: Qt.tint(backdrop, Qt.rgba(colour.r, colour.g, colour.b, 0.14))

    function start() { run.restart() }

    width: 30
    height: 30
    Component.onCompleted: start()

    NumberAnimation {
        id: run
        target: pulse
        property: "t"
        from: 0
        to: 1
        duration: 900
        easing.type: Easing.OutCubic
    }

    // The glow: a few rings of the colour, wider and fainter outwards (blur 14, spread 3, both shrinking to 0).
    Repeater {
        model: 3
        delegate: Rectangle {
            required property int index
            readonly property real reach: (3 + 14 * (index + 1) / 3) * (1 - pulse.t)
            visible: pulse.t < 1
            anchors.centerIn: parent
            width: 30 + 2 * reach
            height: width
            radius: width / 2
            color: Qt.rgba(pulse.colour.r, pulse.colour.g, pulse.colour.b, 0.55 * (1 - pulse.t) * (3 - index) / 6)
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 15
        color: Qt.rgba(pulse.colour.r, pulse.colour.g, pulse.colour.b, 0.34 * (1 - pulse.t) + 0.14)
    }

    Text {
        anchors.centerIn: parent
        text: pulse.icon !== "" ? pulse.icon : "•"
        font.pixelSize: 15
        color: AppTheme.readable(pulse.colour, pulse.resting)
    }
}
