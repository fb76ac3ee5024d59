import QtQuick
import QtQuick.Controls
import Tavrin.Core

// A tappable entry of a settings card: an icon, a bold title with a subtitle under it, and at its end a chevron,
// a spinner while `busy`, or the caller's own items (`trailing`). The whole row is the touch area; it does not
// react while `busy` or when `active` is false. `divider` draws a thin line above it.
//   SettingsEntry { icon: "↻"; title: "Update the menu now"; subtitle: "..."; chevron: true; onTapped: ... }
Item {
    id: entry

    property string icon: ""
    property color iconColour: AppTheme.darkTextMuted
    property bool lockIcon: false
    property bool lockOpen: false
    property string title: ""
    property string subtitle: ""
    property string endText: ""
    property bool chevron: false
    property bool busy: false
    property bool active: true
    property bool divider: false
    default property alias trailing: ends.data
    signal tapped()

    width: parent ? parent.width : 480
    implicitHeight: Math.max(72, texts.implicitHeight + 24)
    height: implicitHeight

    Rectangle {
        visible: entry.divider
        x: 18
        width: parent.width - 36
        height: 1
        color: AppTheme.darkLine
    }

    MouseArea {
        objectName: entry.objectName !== "" ? entry.objectName + ".touch" : ""
        anchors.fill: parent
        enabled: entry.active && !entry.busy
        onClicked: entry.tapped()
    }

    Item {
        id: iconBox
        x: 14
        width: entry.icon !== "" || entry.lockIcon ? 36 : 0
        height: 36
        anchors.verticalCenter: parent.verticalCenter
        Text {
            anchors.centerIn: parent
            visible: !entry.lockIcon
            text: entry.icon
            font.pixelSize: 22
            color: entry.iconColour
        }
        LockGlyph {
            anchors.centerIn: parent
            visible: entry.lockIcon
            open: entry.lockOpen
            color: entry.iconColour
        }
    }

    Column {
        id: texts
        anchors.left: iconBox.right
        anchors.leftMargin: iconBox.width > 0 ? 10 : 4
        anchors.right: ends.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3

        Text {
            objectName: entry.objectName !== "" ? entry.objectName + ".title" : ""
            width: parent.width
            text: entry.title
            font.pixelSize: 16
            font.weight: Font.Bold
            color: AppTheme.darkText
            wrapMode: Text.Wrap
        }
        Text {
            objectName: entry.objectName !== "" ? entry.objectName + ".subtitle" : ""
            width: parent.width
            visible: entry.subtitle !== ""
            text: entry.subtitle
            font.pixelSize: 14
            color: AppTheme.darkTextMuted
            wrapMode: Text.Wrap
        }
    }

    Row {
        id: ends
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        Text {
            visible: entry.endText !== ""
            anchors.verticalCenter: parent.verticalCenter
            text: entry.endText
            font.pixelSize: 16
            font.weight: Font.Bold
            color: AppTheme.darkText
        }
        // Made only while busy: most entries never show one.
        Loader {
            active: entry.busy
            visible: active
            width: 28
            height: 28
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: BusyIndicator { running: true }
        }
        Text {
            visible: entry.chevron && !entry.busy
            anchors.verticalCenter: parent.verticalCenter
            text: "›"
            font.pixelSize: 26
            color: AppTheme.darkTextMuted
        }
    }
}
