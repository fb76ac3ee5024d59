import QtQuick
import Tavrin.Solin

// A panel of the codes page: its icon, title and line, the six code boxes, and a row with one control at each end.
Rectangle {
    id: card
    property string icon: ""
    property string title: ""
    property string line: ""
    property string boxName: ""
    property string boxLabel: ""
    property bool boxFocus: false
    property string code: ""
    signal codeEdited(string text)
    property alias leftSide: leftSlot.data
    property alias rightSide: rightSlot.data
    width: parent ? parent.width : 400
    implicitHeight: column.implicitHeight + 32
    radius: 16
    color: SolinColors.panel
    border.color: SolinColors.idleBorder

    Column {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: 12
        Row {
            spacing: 12
            Text {
                text: card.icon
                color: SolinColors.accent
                font.pixelSize: 22
                anchors.verticalCenter: parent.verticalCenter
            }
            Column {
                Text {
                    text: card.title
                    color: SolinColors.text
                    font.pixelSize: 17
                    font.weight: Font.Bold
                }
                Text {
                    width: column.width - 40
                    text: card.line
                    color: SolinColors.secondary
                    font.pixelSize: 14
                    wrapMode: Text.WordWrap
                }
            }
        }
        SolinCodeBoxes {
            id: codeBoxes
            objectName: card.boxName
            width: parent.width
            label: card.boxLabel
            autofocus: card.boxFocus
            text: card.code
            onEdited: text => card.codeEdited(text)
        }
        Item {
            width: parent.width
            height: Math.max(leftSlot.implicitHeight, rightSlot.implicitHeight, 48)
            Row {
                id: leftSlot
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
            }
            Row {
                id: rightSlot
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
