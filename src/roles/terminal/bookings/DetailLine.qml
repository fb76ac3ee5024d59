import QtQuick
import Tavrin.Core

// One line of the booking detail: an icon and a text. Without a colour the icon is grey and the text plain in
// medium weight; with one both take it (moved within its hue until it reads) and the text is heavy.
Row {
    id: line

    property string icon: ""
    property string text: ""
    property color colour: "transparent"
    property color backdrop: AppTheme.darkSurface
    readonly property bool coloured: colour.a > 0

    spacing: 10
    visible: text !== ""

    Text {
        width: 22
        text: line.icon
        font.pixelSize: 17
        color: line.coloured ? AppTheme.readable(line.colour, line.backdrop) : AppTheme.darkTextMuted
    }
    Text {
        objectName: line.objectName !== "" ? line.objectName + ".text" : ""
        width: Math.max(0, (line.parent ? line.parent.width : 300) - 32)
        text: line.text
        wrapMode: Text.WordWrap
        font.pixelSize: 16
        font.weight: line.coloured ? Font.ExtraBold : Font.Medium
        color: line.coloured ? AppTheme.readable(line.colour, line.backdrop) : AppTheme.darkText
    }
}
