import QtQuick
import QtQuick.Controls
import Tavrin.Core

// A list of people to pick one from: the bosses who can approve, or the branch's staff ("Who is on?"). It answers
// the index of the person tapped, or nothing when dismissed.
AppSheet {
    id: root

    property string heading: ""
    // [{name, role, initial}]
    property var people: []
    // A round badge with the first letter of each name.
    property bool withInitials: false

    maxWidth: 720
    maxHeightShare: 0.85

    contentItem: Column {
        spacing: 12

        Text {
            objectName: "pickerHeading"
            width: root.availableWidth
            text: root.heading
            font.pixelSize: 20
            font.bold: true
            color: AppTheme.darkText
            wrapMode: Text.WordWrap
        }

        ListView {
            id: list
            width: root.availableWidth
            height: Math.min(count * 72 - (count > 0 ? 8 : 0), root.parent ? root.parent.height * root.maxHeightShare - 100 : 10000)
            clip: true
            spacing: 8
            model: root.people
            boundsBehavior: Flickable.StopAtBounds
            delegate: Rectangle {
                objectName: "person_" + index
                width: list.width
                height: 64
                radius: 12
                color: touch.pressed ? AppPalette.darkControlPressed : AppTheme.darkControl
                border.color: AppTheme.darkLine

                Rectangle {
                    id: badge
                    visible: root.withInitials
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 40
                    height: 40
                    radius: 20
                    color: AppColors.primary
                    Text {
                        anchors.centerIn: parent
                        text: modelData.initial || "?"
                        font.pixelSize: 18
                        font.bold: true
                        color: AppTheme.labelOn(badge.color)
                    }
                }

                Column {
                    anchors.left: root.withInitials ? badge.right : parent.left
                    anchors.leftMargin: 14
                    anchors.right: arrow.left
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        objectName: "personName"
                        width: parent.width
                        text: modelData.name || ""
                        font.pixelSize: 17
                        font.bold: true
                        color: AppTheme.darkText
                        elide: Text.ElideRight
                    }
                    Text {
                        width: parent.width
                        text: modelData.role || ""
                        font.pixelSize: 13
                        color: AppTheme.darkTextMuted
                        elide: Text.ElideRight
                    }
                }

                Text {
                    id: arrow
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    text: "›"
                    font.pixelSize: 26
                    color: AppTheme.darkTextMuted
                }

                MouseArea {
                    id: touch
                    anchors.fill: parent
                    onClicked: root.answer(index)
                }
            }
        }
    }
}
