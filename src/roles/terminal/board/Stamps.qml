import QtQuick
import Tavrin.Core

// The times of an order's steps so far ("rung 09:02  ·  started 09:05  ·  ready 09:20"); nothing without any.
Text {
    id: root

    property string line: ""
    property color backdrop: "white"

    visible: text !== ""
    text: root.line
    color: AppTheme.readable(AppPalette.gray500, backdrop)
    font.pixelSize: 12
    wrapMode: Text.Wrap
    maximumLineCount: 2
    elide: Text.ElideRight
}
