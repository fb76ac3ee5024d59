import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The tables of a booking: one tile per table of the floor plan ("Kept" under a table another booking keeps at
// that time, else its seats), a tap picking or unpicking it; "Back", and "No table yet" or "Use 4 + 5". Answers the
// picked numbers in the order they were picked (an empty list for "No table yet"), or undefined. A picked table
// that is no longer on the plan has no tile but stays picked.
AppSheet {
    id: root

    property string title: ""
    // {number, sub, kept} per table of the plan.
    property var tables: []
    property var picked: []

    objectName: "tablesDialog"
    centred: true
    maxWidth: 568

    function toggle(number) {
        const next = root.picked.slice()
        const at = next.indexOf(number)
        if (at >= 0)
            next.splice(at, 1)
        else
            next.push(number)
        root.picked = next
    }

    contentItem: Flickable {
        implicitHeight: column.implicitHeight
        contentHeight: column.implicitHeight
        contentWidth: width
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: parent.width
            spacing: 12

            Text {
                objectName: "tables.title"
                width: parent.width
                text: root.title
                color: AppTheme.darkText
                font.pixelSize: 22
                font.bold: true
                wrapMode: Text.WordWrap
            }
            Text {
                width: parent.width
                text: "Tap one table, or more than one for a large party."
                color: AppTheme.darkTextMuted
                font.pixelSize: 16
                wrapMode: Text.WordWrap
            }
            Flow {
                width: parent.width
                spacing: 8
                visible: root.tables.length > 0
                Repeater {
                    model: root.tables
                    PickTile {
                        required property var modelData
                        objectName: "tables.tile." + modelData.number
                        width: 92
                        height: 52
                        label: modelData.number
                        sub: modelData.sub
                        muted: modelData.kept === true
                        selected: root.picked.indexOf(modelData.number) >= 0
                        onTapped: root.toggle(modelData.number)
                    }
                }
            }
            Text {
                visible: root.tables.length === 0
                text: "The floor plan has no tables yet."
                color: AppTheme.darkTextMuted
                font.pixelSize: 16
            }
            Row {
                anchors.right: parent.right
                spacing: 12
                AppButton {
                    objectName: "tables.back"
                    kind: "text"
                    backdrop: AppTheme.darkSurface
                    text: "Back"
                    onClicked: root.answer(undefined)
                }
                AppButton {
                    objectName: "tables.use"
                    text: root.picked.length === 0 ? "No table yet" : "Use " + root.picked.join(" + ")
                    onClicked: root.answer(root.picked.slice())
                }
            }
        }
    }
}
