import QtQuick
import QtQuick.Controls
import Tavrin.Core

// Who is ordering at a table (wide layout): Shared, each person, "Next person", and the allergy key of the current
// person (or of everyone at the table).
Rectangle {
    id: bar

    required property QtObject register
    readonly property QtObject reg: register

    objectName: "register.personBar"
    height: visible ? 60 : 0
    color: AppTheme.darkSurface

    Flickable {
        anchors.left: parent.left
        anchors.right: allergy.left
        height: parent.height
        contentWidth: chips.width + 16
        flickableDirection: Flickable.HorizontalFlick
        clip: true

        Row {
            id: chips
            x: 8
            y: 6
            spacing: 8

            SeatChip { label: "Shared"; chosen: bar.reg.bars.seat === 0; onTapped: bar.reg.setSeat(0) }
            Repeater {
                model: bar.reg.bars.persons
                delegate: SeatChip {
                    required property var modelData
                    label: modelData.chip + (modelData.allergic ? " ⚠" : "")
                    chosen: bar.reg.bars.seat === modelData.seat
                    onTapped: bar.reg.setSeat(modelData.seat)
                }
            }
            SeatChip { objectName: "register.nextPerson"; label: "+ Next person"; chosen: false; onTapped: bar.reg.nextPerson() }
        }
    }

    Item {
        id: allergy
        objectName: "register.seatAllergies"
        anchors.right: parent.right
        width: 56
        height: parent.height
        Text {
            anchors.centerIn: parent
            text: "⚠"
            color: bar.reg.bars.seatHasAllergies ? AppPalette.red400 : AppTheme.darkTextMuted
            font.pixelSize: 24 * AppTheme.textFactor
        }
        MouseArea {
            anchors.fill: parent
            ToolTip.text: bar.reg.bars.seatAllergyTip
            onClicked: bar.reg.pickAllergens()
        }
    }
}
