import QtQuick
import Tavrin.Core

// One line of a Report tab panel: the label (bold, one line), the sub-line (muted, smaller, the free width) and the
// value at the right (bold, larger); the label and the value take the line's ink.
Item {
    id: line

    property string label: ""
    property string sub: ""
    property string value: ""
    property color ink: AppPalette.nearBlack

    width: parent ? parent.width : 400
    implicitHeight: 40

    Text {
        id: labelText
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, line.width * 0.45)
        text: line.label
        font.pixelSize: 15
        font.bold: true
        color: line.ink
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    Text {
        anchors.left: labelText.right
        anchors.leftMargin: 10
        anchors.right: valueText.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: line.sub
        font.pixelSize: 13
        color: AppPalette.gray500
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    Text {
        id: valueText
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: line.value
        font.pixelSize: 17
        font.bold: true
        color: line.ink
    }
}
