import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Kiosk

// An answered option group of the item sheet as a summary card: the group's heading in capitals, its chosen values
// as chips (or "Choose" for a required group and "None" for another when there is nothing to list, with an alert
// mark for the check), and "CHANGE" at the right. A tap opens the group again (`sheet.reopen(group)`).
Item {
    id: card

    property QtObject sheet: null
    property int group: -1

    readonly property int revision: sheet ? sheet.revision : 0
    readonly property var g: (revision, sheet ? sheet.group(group) : ({}))
    readonly property var chosen: (revision, sheet ? sheet.chosenLabels(group) : [])

    objectName: "sheetCard." + group
    width: parent ? parent.width : 400
    height: box.height + 16

    Rectangle {
        id: box
        y: 16
        width: parent.width
        height: Math.max(72, body.height + 28)
        radius: 16
        color: AppPalette.white
        border.width: 1
        border.color: AppPalette.kioskBeige

        Text {
            id: mark
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            text: card.chosen.length > 0 ? "✓" : "!"
            font.pixelSize: 24
            font.weight: Font.Black
            color: card.chosen.length > 0 ? AppPalette.green800 : AppPalette.red800
        }

        Column {
            id: body
            anchors.left: mark.right
            anchors.leftMargin: 14
            anchors.right: change.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Text {
                objectName: "sheetCardHeading"
                width: parent.width
                text: (card.g.heading ? card.g.heading : "").toUpperCase()
                font.pixelSize: 16
                font.weight: Font.Bold
                color: AppPalette.stone800
                elide: Text.ElideRight
            }
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: card.chosen.length > 0 ? card.chosen : [Strings.t(card.g.required ? "choose" : "none")]
                    delegate: Rectangle {
                        required property string modelData
                        width: chip.implicitWidth + 20
                        height: 30
                        radius: 15
                        color: AppPalette.kioskCream
                        Text {
                            id: chip
                            objectName: "sheetCardChip"
                            anchors.centerIn: parent
                            text: parent.modelData
                            font.pixelSize: 16
                            color: AppPalette.nearBlack
                        }
                    }
                }
            }
        }

        Text {
            id: change
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: Strings.t("change").toUpperCase()
            font.pixelSize: 16
            font.weight: Font.Black
            color: AppTheme.readable(AppColors.primary, AppPalette.white)
        }

        MouseArea {
            anchors.fill: parent
            onClicked: if (card.sheet) card.sheet.reopen(card.group)
        }
    }
}
