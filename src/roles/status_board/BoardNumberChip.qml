import QtQuick
import Tavrin.Core

// One call number on the order-status board. In progress: a dark chip with an amber number. Ready: a red chip,
// glowing red while the number has just become ready; the hero (the newest ready number) is the largest, amber
// with a white border and an amber glow. Ready chips move between these looks over 350 ms.
Item {
    id: chip

    property string text: ""
    property bool isFresh: false
    property bool inReady: false
    property bool isHero: false

    readonly property int look: !inReady ? 0 : (isHero ? 2 : 1)
    readonly property int animationMs: inReady ? 350 : 0
    // The glow's colour and size (none on a chip in progress, or a ready one that is not fresh nor the hero).
    readonly property color glowColour: isHero ? AppPalette.amber500 : AppPalette.brightRed
    readonly property real glowSpread: isHero ? 6 : 4
    readonly property real glowBlur: isHero ? 34 : 24
    readonly property real glowStrength: isHero ? 0.9 : (inReady && isFresh ? 0.9 : 0)

    objectName: "numberChip"
    // A glowing chip lies under its neighbours, so its glow never covers them.
    z: glowStrength > 0 ? -1 : 0
    height: look === 2 ? 184 : (look === 1 ? 120 : 110)

    Behavior on height { NumberAnimation { duration: chip.animationMs; easing.type: Easing.OutCubic } }

    // The glow: rings around the chip that fade outwards over the blur's width.
    Repeater {
        model: 4
        Rectangle {
            required property int index
            readonly property real grow: chip.glowSpread + chip.glowBlur * (index + 1) / 4
            x: -grow
            y: -grow
            width: chip.width + 2 * grow
            height: chip.height + 2 * grow
            radius: face.radius + grow
            color: chip.glowColour
            opacity: chip.glowStrength * 0.22 * (4 - index) / 4
            Behavior on opacity { NumberAnimation { duration: chip.animationMs } }
        }
    }

    Rectangle {
        id: face
        anchors.fill: parent
        radius: chip.look === 2 ? 10 : 6
        color: chip.look === 2 ? AppPalette.amber500 : (chip.look === 1 ? AppPalette.red600 : AppPalette.zinc900)
        border.width: chip.look === 2 ? 4 : 1.5
        border.color: chip.look === 2 ? "white" : (chip.look === 1 ? AppPalette.red500 : AppPalette.zinc700)

        Behavior on color { ColorAnimation { duration: chip.animationMs } }
        Behavior on border.color { ColorAnimation { duration: chip.animationMs } }
        Behavior on border.width { NumberAnimation { duration: chip.animationMs } }
        Behavior on radius { NumberAnimation { duration: chip.animationMs } }

        Text {
            objectName: "chipNumber"
            anchors.centerIn: parent
            text: chip.text
            font.pixelSize: chip.look === 2 ? 132 : (chip.look === 1 ? 80 : 76)
            font.weight: Font.Black
            font.letterSpacing: chip.look === 0 ? 3 : 4
            color: chip.look === 2 ? AppPalette.boardInk : (chip.look === 1 ? "white" : AppPalette.amber500)
            Behavior on color { ColorAnimation { duration: chip.animationMs } }
        }
    }
}
