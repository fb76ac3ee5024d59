import QtQuick
import Tavrin.Core

// A small chip of a kitchen card: its text in its colour on a tint of it over the card (#1C1917); a colour too
// faint there for 4.5:1 is moved within its hue until it reads.
Rectangle {
    id: chip

    property string text: ""
    property color colour: AppPalette.gray400

    implicitWidth: label.implicitWidth + 14
    implicitHeight: 30
    width: implicitWidth
    height: implicitHeight
    radius: 8
    color: Qt.rgba(colour.r, colour.g, colour.b, 0.16)
    border.color: Qt.rgba(colour.r, colour.g, colour.b, 0.5)

    Text {
        id: label
        anchors.centerIn: parent
        text: chip.text
        color: AppTheme.readable(chip.colour, Qt.rgba(chip.colour.r * 0.16 + 0.11 * 0.84, chip.colour.g * 0.16 + 0.098 * 0.84,
                                                      chip.colour.b * 0.16 + 0.09 * 0.84, 1))
        font.pixelSize: 14
        font.bold: true
    }
}
