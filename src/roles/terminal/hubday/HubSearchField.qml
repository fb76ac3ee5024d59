import QtQuick
import Tavrin.Core

// A search box: a search sign in front, the hint while empty, and a clear button while it holds text. Every edit
// is reported through `edited(text)`.
Item {
    id: root

    property string hint: ""
    property string name: "hub.search"
    property alias text: field.text

    signal edited(string text)

    implicitHeight: 52
    implicitWidth: 250

    AppTextField {
        id: field
        objectName: root.name
        anchors.fill: parent
        leftPadding: 34
        rightPadding: clear.visible ? 52 : 12
        placeholderText: root.hint
        onTextEdited: root.edited(text)
    }
    Text {
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: "⚲"
        font.pixelSize: 18
        color: AppTheme.darkTextMuted
    }
    Item {
        id: clear
        objectName: root.name + ".clear"
        visible: field.text !== ""
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 48
        height: 48
        Text {
            anchors.centerIn: parent
            text: "✕"
            font.pixelSize: 18
            color: AppTheme.darkText
        }
        MouseArea {
            anchors.fill: parent
            onClicked: {
                field.text = ""
                root.edited("")
            }
        }
    }
}
