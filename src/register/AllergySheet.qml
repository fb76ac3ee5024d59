import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The one allergy sheet: its title and a close key, what the allergies do, the fourteen allergens in their fixed
// order (a tap changes the set at once) and "Done". Closing it in any way keeps what was chosen.
AppSheet {
    id: sheet

    required property QtObject sheetState

    objectName: "register.allergySheet"
    maxWidth: 720
    maxHeightShare: 0.85

    contentItem: Flickable {
        implicitHeight: column.implicitHeight
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: parent.width
            spacing: 14

            Item {
                width: parent.width
                height: 48
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 56
                    text: sheet.sheetState.title
                    color: AppTheme.darkText
                    font.pixelSize: 17 * AppTheme.textFactor
                    font.weight: Font.Black
                    elide: Text.ElideRight
                }
                AppButton {
                    objectName: "allergySheet.close"
                    anchors.right: parent.right
                    kind: "text"
                    width: 56
                    text: "✕"
                    ToolTip.text: "Close"
                    backdrop: AppTheme.darkSurface
                    onClicked: sheet.answer(true)
                }
            }
            Text {
                width: parent.width
                text: "Products containing these will flash on the grid; their flagged ingredients are struck off when added."
                color: AppTheme.darkTextMuted
                font.pixelSize: 14 * AppTheme.textFactor
                wrapMode: Text.WordWrap
            }
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: sheet.sheetState.chips
                    delegate: Rectangle {
                        id: chip
                        required property var modelData
                        objectName: "allergen." + modelData.name
                        width: label.implicitWidth + 28
                        height: 48
                        radius: 24
                        color: modelData.selected ? AppPalette.red100 : AppTheme.darkControl
                        border.color: modelData.selected ? AppPalette.red700 : AppTheme.darkLine
                        Text {
                            id: label
                            anchors.centerIn: parent
                            text: (chip.modelData.selected ? "✓ " : "") + chip.modelData.name
                            color: chip.modelData.selected ? AppPalette.red700 : AppTheme.darkText
                            font.pixelSize: 15 * AppTheme.textFactor
                            font.weight: chip.modelData.selected ? Font.Bold : Font.Normal
                        }
                        MouseArea { anchors.fill: parent; onClicked: sheet.sheetState.toggle(chip.modelData.name) }
                    }
                }
            }
            AppButton {
                objectName: "allergySheet.done"
                width: parent.width
                height: 48
                text: "Done"
                backdrop: AppTheme.darkSurface
                onClicked: sheet.answer(true)
            }
        }
    }
}
