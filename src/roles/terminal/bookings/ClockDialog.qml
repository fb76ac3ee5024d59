import QtQuick
import QtQuick.Controls
import Tavrin.Core

// "Time HH:MM": an hour (06 … 23, then 00 … 05) and a minute in steps of five, each a row of tiles, then "Back"
// and "Use HH:MM". Answers {hour, minute}, or undefined.
AppSheet {
    id: root

    property int hour: 12
    property int minute: 0

    function two(n) { return (n < 10 ? "0" : "") + n }
    readonly property string chosen: two(hour) + ":" + two(minute)
    readonly property var hours: [6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 0, 1, 2, 3, 4, 5]

    objectName: "clockDialog"
    centred: true
    maxWidth: 568

    contentItem: Flickable {
        implicitHeight: column.implicitHeight
        contentHeight: column.implicitHeight
        contentWidth: width
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: parent.width
            spacing: 8

            Text {
                objectName: "clock.title"
                text: "Time " + root.chosen
                color: AppTheme.darkText
                font.pixelSize: 22
                font.bold: true
            }
            FormLabel { text: "Hour" }
            Flow {
                width: parent.width
                spacing: 6
                Repeater {
                    model: root.hours
                    PickTile {
                        required property int modelData
                        objectName: "clock.hour." + root.two(modelData)
                        width: 54
                        height: 46
                        label: root.two(modelData)
                        selected: root.hour === modelData
                        onTapped: root.hour = modelData
                    }
                }
            }
            Item { width: 1; height: 6 }
            FormLabel { text: "Minutes" }
            Flow {
                width: parent.width
                spacing: 6
                Repeater {
                    model: 12
                    PickTile {
                        required property int index
                        objectName: "clock.minute." + root.two(index * 5)
                        width: 54
                        height: 46
                        label: root.two(index * 5)
                        selected: root.minute === index * 5
                        onTapped: root.minute = index * 5
                    }
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 12
                AppButton {
                    objectName: "clock.back"
                    kind: "text"
                    backdrop: AppTheme.darkSurface
                    text: "Back"
                    onClicked: root.answer(undefined)
                }
                AppButton {
                    objectName: "clock.use"
                    text: "Use " + root.chosen
                    onClicked: root.answer({ hour: root.hour, minute: root.minute })
                }
            }
        }
    }
}
