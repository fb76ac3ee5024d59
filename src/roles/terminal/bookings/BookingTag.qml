import QtQuick
import Tavrin.Core

// A small coloured label: the text in its colour (moved within its hue until it reads on the tint), size 12.5,
// heavy, on a rounded background of the colour at 12 % over `backdrop`.
Rectangle {
    id: tag

    property string text: ""
    property color colour: AppPalette.gray500
    property color backdrop: AppTheme.darkSurface
    readonly property color tint: Qt.tint(backdrop, Qt.rgba(colour.r, colour.g, colour.b, 0.12))

    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 6
    radius: height / 2
    color: tint

    Text {
        id: label
        objectName: tag.objectName !== "" ? tag.objectName + ".text" : ""
        anchors.centerIn: parent
        text: tag.text
        color: AppTheme.readable(tag.colour, tag.tint)
        font.pixelSize: 13
        font.weight: Font.ExtraBold
    }
}
