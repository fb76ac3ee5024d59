import QtQuick
import Tavrin.Core

// One choice of several in a settings card: a ring that is filled for the chosen one, the title in bold and a
// line below it; the whole row is the touch area and says `picked`.
Item {
    id: row

    property string title: ""
    property string subtitle: ""
    property bool chosen: false
    property bool active: true
    signal picked()

    width: parent ? parent.width : 480
    implicitHeight: Math.max(64, texts.implicitHeight + 20)
    height: implicitHeight

    MouseArea {
        objectName: row.objectName !== "" ? row.objectName + ".touch" : ""
        anchors.fill: parent
        enabled: row.active
        onClicked: row.picked()
    }

    Rectangle {
        id: ring
        x: 18
        anchors.verticalCenter: parent.verticalCenter
        width: 22
        height: 22
        radius: 11
        color: "transparent"
        border.width: 2
        border.color: row.chosen ? AppTheme.readable(AppColors.primary, AppTheme.darkSurface) : AppTheme.darkTextMuted
        Rectangle {
            anchors.centerIn: parent
            visible: row.chosen
            width: 12
            height: 12
            radius: 6
            color: AppTheme.readable(AppColors.primary, AppTheme.darkSurface)
        }
    }

    Column {
        id: texts
        anchors.left: ring.right
        anchors.leftMargin: 14
        anchors.right: parent.right
        anchors.rightMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            width: parent.width
            text: row.title
            font.pixelSize: 16
            font.weight: Font.Bold
            color: AppTheme.darkText
            wrapMode: Text.Wrap
        }
        Text {
            width: parent.width
            visible: row.subtitle !== ""
            text: row.subtitle
            font.pixelSize: 14
            color: AppTheme.darkTextMuted
            wrapMode: Text.Wrap
        }
    }
}
