import QtQuick
import Tavrin.Core

// One section of the option picker: the plate (the ingredients, a tap leaves one off), a group, or the extras
// (a key that shows and hides the extras groups, three tiles to a row).
Column {
    id: section

    required property QtObject picker
    required property var entry  // {kind, group}
    property real scale_: 1
    property bool grid: false

    spacing: 8

    // The plate.
    Column {
        visible: section.entry.kind === "plate"
        width: section.width
        spacing: 6
        Text { text: "ON IT  ·  tap to leave one off"; color: AppTheme.darkTextMuted; font.pixelSize: 12 * AppTheme.textFactor; font.weight: Font.Bold }
        Flow {
            width: section.width
            spacing: section.grid ? 8 : 6
            Repeater {
                model: section.entry.kind === "plate" ? section.picker.ingredients : []
                delegate: Rectangle {
                    id: chip
                    required property var modelData
                    width: section.grid ? Math.min(200, (section.width - 16) / 3) : chipText.implicitWidth + 28
                    height: 48
                    radius: 10
                    color: modelData.leftOff ? AppPalette.darkRedFill : AppTheme.darkControl
                    border.width: modelData.leftOff ? 1.6 : 1
                    border.color: modelData.leftOff ? AppPalette.red400 : AppTheme.darkLine
                    Text {
                        id: chipText
                        anchors.centerIn: parent
                        width: Math.min(implicitWidth, chip.width - 12)
                        text: (chip.modelData.leftOff ? "NO " : "") + chip.modelData.label
                        color: chip.modelData.leftOff ? AppPalette.red300 : AppTheme.darkText
                        font.pixelSize: 14 * AppTheme.textFactor
                        font.weight: chip.modelData.leftOff ? Font.Black : Font.Normal
                        font.strikeout: chip.modelData.leftOff
                        elide: Text.ElideRight
                    }
                    MouseArea { anchors.fill: parent; onClicked: section.picker.toggleIngredient(chip.modelData.name) }
                }
            }
        }
    }

    // A group.
    Repeater {
        model: section.entry.kind === "group" ? section.picker.groups.filter(g => g.index === section.entry.group) : []
        delegate: PickerGroup {
            required property var modelData
            width: section.width
            picker: section.picker
            entry: modelData
            scale_: section.scale_
        }
    }

    // The extras.
    Column {
        visible: section.entry.kind === "extras"
        width: section.width
        spacing: 8
        AppButton {
            objectName: "picker.extras"
            width: section.width
            height: 48
            kind: section.picker.extrasPicked > 0 ? "text" : "tonal"
            text: (section.picker.extrasOpen ? "▴ " : "⊕ ") + section.picker.extrasText
            backdrop: AppTheme.darkSurface
            onClicked: section.picker.extrasOpen = !section.picker.extrasOpen
        }
        Repeater {
            model: section.entry.kind === "extras" && section.picker.extrasOpen ? section.picker.extrasGroups : []
            delegate: PickerGroup {
                required property var modelData
                width: section.width
                picker: section.picker
                entry: modelData
                perRow: 3
            }
        }
    }
}
