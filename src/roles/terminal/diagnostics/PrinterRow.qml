import QtQuick
import QtQuick.Controls
import Tavrin.Core

// One printer of the printer screen: its icon, its name with a line below, and at its end "Test print" (a small
// spinner instead while its test runs) and, when it may go, "Remove". The buttons are named
// `<objectName>.test` and `<objectName>.remove`, the name `<objectName>.name`.
Item {
    id: row

    property string icon: "⇄"
    property string name: ""
    property string detail: ""
    property bool testing: false
    property bool removable: true
    signal test()
    signal remove()

    width: parent ? parent.width : 480
    implicitHeight: Math.max(76, Math.max(texts.implicitHeight, buttons.implicitHeight) + 20)
    height: implicitHeight

    Text {
        id: glyph
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 32
        horizontalAlignment: Text.AlignHCenter
        text: row.icon
        font.pixelSize: 22
        color: AppTheme.readable(AppColors.primary, AppTheme.darkSurface)
    }

    Column {
        id: texts
        anchors.left: glyph.right
        anchors.leftMargin: 12
        anchors.right: buttons.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        Text {
            objectName: row.objectName !== "" ? row.objectName + ".name" : ""
            width: parent.width
            text: row.name
            font.pixelSize: 17
            font.weight: Font.Bold
            color: AppTheme.darkText
            elide: Text.ElideRight
        }
        Text {
            objectName: row.objectName !== "" ? row.objectName + ".detail" : ""
            width: parent.width
            visible: row.detail !== ""
            text: row.detail
            font.pixelSize: 14
            color: AppTheme.darkTextMuted
            wrapMode: Text.Wrap
        }
    }

    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Item {
            width: testButton.implicitWidth
            height: testButton.implicitHeight
            AppButton {
                id: testButton
                objectName: row.objectName !== "" ? row.objectName + ".test" : ""
                visible: !row.testing
                kind: "text"
                backdrop: AppTheme.darkSurface
                text: "Test print"
                onClicked: row.test()
            }
            BusyIndicator {
                objectName: row.objectName !== "" ? row.objectName + ".testing" : ""
                anchors.centerIn: parent
                width: 28
                height: 28
                visible: row.testing
                running: visible
            }
        }
        AppButton {
            objectName: row.objectName !== "" ? row.objectName + ".remove" : ""
            visible: row.removable
            kind: "text"
            danger: true
            backdrop: AppTheme.darkSurface
            text: "Remove"
            onClicked: row.remove()
        }
    }
}
