import QtQuick
import Tavrin.Core

// "Paper width": answers true for 80 mm and false for 58 mm; a tap outside or the back key answers nothing.
AppDialog {
    id: dialog

    objectName: "printerWidth"
    maxWidth: 480
    title: "Paper width"

    Repeater {
        model: [{ wide: true, label: "80mm — most counter printers" }, { wide: false, label: "58mm — a narrow roll" }]
        delegate: Rectangle {
            id: choice
            required property var modelData
            objectName: "printerWidth." + (choice.modelData.wide ? "80" : "58")
            width: parent ? parent.width : 400
            height: 56
            radius: 10
            color: touch.pressed ? AppTheme.darkControl : "transparent"
            Text {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 24
                text: choice.modelData.label
                font.pixelSize: 18
                color: AppTheme.darkText
                elide: Text.ElideRight
            }
            MouseArea {
                id: touch
                anchors.fill: parent
                onClicked: dialog.answer(choice.modelData.wide)
            }
        }
    }
}
