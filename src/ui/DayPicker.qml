import QtQuick
import QtQuick.Controls
import Tavrin.Core

// "Which day?": today and the 31 days before it, the shown day marked. Answers the picked day ("YYYY-MM-DD"), or
// nothing when cancelled.
BottomSheet {
    id: root

    property string shown: ""
    property int startHour: 4
    property var days: []

    centred: true
    maxWidth: 420
    maxHeightShare: 0.8

    onAboutToShow: days = Days.pickable(startHour)

    contentItem: Column {
        spacing: 12

        Text {
            objectName: "dayPickerTitle"
            text: "Which day?"
            font.pixelSize: 20
            font.bold: true
            color: "#111827"
        }

        ListView {
            id: list
            width: root.availableWidth
            height: Math.min(count * 44, 420)
            clip: true
            model: root.days
            boundsBehavior: Flickable.StopAtBounds
            delegate: Rectangle {
                objectName: "day_" + modelData.day
                width: list.width
                height: 44
                radius: 8
                color: modelData.day === root.shown ? "#E5E7EB" : "transparent"
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 12
                    text: modelData.label + (modelData.label === "Today" || modelData.label === "Yesterday" ? "  ·  " + modelData.day : "")
                    font.pixelSize: 16
                    font.bold: modelData.day === root.shown
                    color: "#111827"
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.answer(modelData.day)
                }
            }
        }

        Button {
            objectName: "dayPickerCancel"
            anchors.right: parent.right
            text: "Cancel"
            flat: true
            onClicked: root.answer(undefined)
        }
    }
}
