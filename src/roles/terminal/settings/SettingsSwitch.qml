import QtQuick
import Tavrin.Core

// An on/off entry of a settings card: the title with its subtitle and a switch at the end; the whole row is the
// touch area. It shows `on` and asks for a change with `flipped(wanted)`: the owner decides, so a change that is
// refused or backed out leaves the switch as it was.
Item {
    id: row

    property string title: ""
    property string subtitle: ""
    property bool on: false
    property bool active: true
    property bool divider: false
    signal flipped(bool wanted)

    width: parent ? parent.width : 480
    implicitHeight: Math.max(72, texts.implicitHeight + 24)
    height: implicitHeight

    Rectangle {
        visible: row.divider
        x: 18
        width: parent.width - 36
        height: 1
        color: AppTheme.darkLine
    }

    MouseArea {
        objectName: row.objectName !== "" ? row.objectName + ".touch" : ""
        anchors.fill: parent
        enabled: row.active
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
            objectName: row.objectName !== "" ? row.objectName + ".subtitle" : ""
            width: parent.width
            visible: row.subtitle !== ""
            text: row.subtitle
            font.pixelSize: 14
            color: AppTheme.darkTextMuted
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
            color: row.active ? AppTheme.darkText : AppTheme.darkTextMuted
        }
    }
}
