import QtQuick
import Tavrin.Core

// "Printers on this computer": one entry per name (only the entries in view are made, however many there are);
// answers the index of the one picked, or nothing for a tap outside or the back key.
AppDialog {
    id: dialog

    property var names: []

    objectName: "printerList"
    maxWidth: 520
    title: "Printers on this computer"

    ListView {
        id: list
        objectName: "printerList.list"
        width: parent ? parent.width : 400
        height: Math.min(dialog.names.length * 56, 6 * 56)
        clip: true
        model: dialog.names
        boundsBehavior: Flickable.StopAtBounds
        delegate: Rectangle {
            id: entry
            required property string modelData
            required property int index
            objectName: "printerList.entry_" + index
            width: list.width
            height: 56
            radius: 10
            color: touch.pressed ? AppTheme.darkControl : "transparent"
            Text {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 24
                text: entry.modelData
                font.pixelSize: 18
                color: AppTheme.darkText
                elide: Text.ElideRight
            }
            MouseArea {
                id: touch
                anchors.fill: parent
                onClicked: dialog.answer(entry.index)
            }
        }
    }
}
