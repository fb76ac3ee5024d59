import QtQuick
import Tavrin.Solin

// A note on a rounded panel: an `icon` glyph in the accent and the text in secondary text beside it.
Rectangle {
    id: note
    property string icon: "ℹ"
    property alias text: body.text
    width: parent ? parent.width : 400
    implicitHeight: Math.max(body.implicitHeight, glyph.implicitHeight) + 28
    radius: 12
    color: SolinColors.panel
    Text {
        id: glyph
        x: 14
        y: 14
        text: note.icon
        color: SolinColors.accent
        font.pixelSize: 18
    }
    Text {
        id: body
        objectName: note.objectName !== "" ? note.objectName + ".text" : ""
        x: 44
        y: 14
        width: note.width - 58
        color: SolinColors.secondary
        font.pixelSize: 15
        wrapMode: Text.WordWrap
    }
}
