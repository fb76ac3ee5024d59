import QtQuick
import QtQuick.Controls
import Tavrin.Core

// "Which day?": today and the 31 days before it, the shown day marked. Answers the picked day ("YYYY-MM-DD"), or
// nothing when cancelled.
AppSheet {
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
            color: AppTheme.darkText
        }

        ListView {
            id: list
            width: root.availableWidth
            height: Math.min(count * 48, 432)
            clip: true
            model: root.days
            boundsBehavior: Flickable.StopAtBounds
            delegate: Rectangle {
                objectName: "day_" + modelData.day
                width: list.width
                height: 48
                radius: 8
                color: modelData.day === root.shown ? AppTheme.darkControl : "transparent"
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 12
                    text: modelData.label + (modelData.label === "Today" || modelData.label === "Yesterday" ? "  ·  " + modelData.day : "")
                    font.pixelSize: 16
                    font.bold: modelData.day === root.shown
                    color: AppTheme.darkText
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.answer(modelData.day)
                }
            }
        }

        AppButton {
            objectName: "dayPickerCancel"
            anchors.right: parent.right
            kind: "text"
            backdrop: AppTheme.darkSurface
            text: "Cancel"
            onClicked: root.answer(undefined)
        }
    }
}
