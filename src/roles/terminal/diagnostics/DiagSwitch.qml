import QtQuick
import Tavrin.Core

// An on/off row: the title with its line below and a switch at the end; the whole row is the touch area. It shows
// `on` and asks for a change with `flipped(wanted)`, so the owner decides. The track is named `<objectName>.track`
// and the line `<objectName>.line` for tests.
Item {
    id: row

    property string title: ""
    property string line: ""
    property bool on: false
    property color backdrop: AppTheme.darkSurface
    signal flipped(bool wanted)

    width: parent ? parent.width : 480
    implicitHeight: Math.max(72, texts.implicitHeight + 24)
    height: implicitHeight

    MouseArea {
        objectName: row.objectName !== "" ? row.objectName + ".touch" : ""
        anchors.fill: parent
        onClicked: row.flipped(!row.on)
    }

    Column {
        id: texts
        anchors.left: parent.left
        anchors.leftMargin: 18
        anchors.right: track.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        Text {
            width: parent.width
            text: row.title
            font.pixelSize: 16
            font.weight: Font.Bold
            color: AppTheme.darkText
            wrapMode: Text.Wrap
        }
        Text {
            objectName: row.objectName !== "" ? row.objectName + ".line" : ""
            width: parent.width
            visible: row.line !== ""
            text: row.line
            font.pixelSize: 14
            color: AppTheme.readable(AppTheme.darkTextMuted, row.backdrop)
            wrapMode: Text.Wrap
        }
    }

    Rectangle {
        id: track
        objectName: row.objectName !== "" ? row.objectName + ".track" : ""
        anchors.right: parent.right
        anchors.rightMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        width: 50
        height: 28
        radius: 14
        color: row.on ? AppColors.primary : AppTheme.darkLine
        border.width: 1
        border.color: row.on ? AppColors.primary : AppTheme.darkTextMuted

        Rectangle {
            width: 22
            height: 22
            radius: 11
            y: 3
            x: row.on ? parent.width - width - 3 : 3
            color: AppTheme.darkText
        }
    }
}
