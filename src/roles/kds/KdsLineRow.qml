import QtQuick
import Tavrin.Core

// One line of a kitchen card: the quantity in an amber box, then the dish, its allergy chip ("P2 · " for a
// seat, then the allergens), its options as the pass reads them, each ingredient taken off ("NO …", struck
// through) and its kitchen notes ("✎ …").
Item {
    id: root

    property var line: ({})

    implicitHeight: Math.max(qtyBox.height, body.implicitHeight) + 8

    Rectangle {
        id: qtyBox
        width: Math.max(34, qty.implicitWidth + 12)
        height: 32
        radius: 6
        color: AppPalette.stone800
        Text {
            id: qty
            anchors.centerIn: parent
            text: root.line.qty || ""
            color: AppPalette.amber400
            font.pixelSize: 18
            font.bold: true
        }
    }
    Column {
        id: body
        anchors.left: qtyBox.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        spacing: 3

        Text {
            objectName: "lineName"
            width: parent.width
            text: root.line.name || ""
            color: "white"
            font.pixelSize: 20
            wrapMode: Text.WordWrap
        }
        Rectangle {
            visible: (root.line.allergy || "") !== ""
            width: Math.min(parent.width, allergy.implicitWidth + 12)
            height: allergy.implicitHeight + 6
            radius: 6
            color: AppPalette.red900
            Text {
                id: allergy
                objectName: "lineAllergy"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, body.width - 12)
                text: root.line.allergy || ""
                color: "white"
                font.pixelSize: 14
                font.bold: true
                elide: Text.ElideRight
            }
        }
        Text {
            objectName: "lineOptions"
            visible: text !== ""
            width: parent.width
            text: root.line.options || ""
            color: AppPalette.stone400
            font.pixelSize: 16
            wrapMode: Text.WordWrap
        }
        Repeater {
            model: root.line.off || []
            Text {
                required property string modelData
                width: body.width
                text: modelData
                color: AppPalette.red400
                font.pixelSize: 16
                font.bold: true
                font.strikeout: true
                wrapMode: Text.WordWrap
            }
        }
        Repeater {
            model: root.line.notes || []
            Text {
                required property string modelData
                width: body.width
                text: modelData
                color: AppPalette.amber400
                font.pixelSize: 16
                font.italic: true
                wrapMode: Text.WordWrap
            }
        }
    }
}
