import QtQuick
import Tavrin.Core
import Tavrin.Manager

// The sheet that adds or edits a table. It checks nothing: the server decides.
AppSheet {
    id: sheet

    property int index: -1
    property bool isNew: true
    signal save(int index, string number, string name, string room, string seats)

    function openFor(at, values) {
        index = at
        isNew = values.isNew
        number.text = values.number
        name.text = values.name
        room.text = values.room
        seats.text = values.seats
        open()
        if (isNew)
            number.forceActiveFocus()
    }

    objectName: "tableSheet"
    maxHeightShare: 0.92

    onAnswered: value => {
        if (value === "save")
            sheet.save(sheet.index, number.text, name.text, room.text, seats.text)
    }

    contentItem: Flickable {
        implicitHeight: column.implicitHeight
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: parent.width
            spacing: 10

            Text {
                text: sheet.isNew ? "New table" : "Edit table"
                color: AppTheme.darkText
                font.pixelSize: 22
                font.weight: Font.ExtraBold
            }
            Text { text: "Number"; color: AppTheme.darkTextMuted; font.pixelSize: 14 }
            AppTextField { id: number; objectName: "table.number"; width: parent.width; placeholderText: "5, 12A, T3" }
            Text { text: "Name (optional)"; color: AppTheme.darkTextMuted; font.pixelSize: 14 }
            AppTextField { id: name; objectName: "table.name"; width: parent.width; placeholderText: "Window, Terrace 2, Booth by the bar" }
            Text { text: "Room (optional)"; color: AppTheme.darkTextMuted; font.pixelSize: 14 }
            AppTextField { id: room; objectName: "table.room"; width: parent.width; placeholderText: "Inside, Terrace, Upstairs" }
            Text { text: "Seats (optional)"; color: AppTheme.darkTextMuted; font.pixelSize: 14 }
            AppTextField {
                id: seats
                objectName: "table.seats"
                width: parent.width
                placeholderText: "4"
                inputMethodHints: Qt.ImhDigitsOnly
            }
            Row {
                anchors.right: parent.right
                spacing: 12
                AppButton {
                    objectName: "table.cancel"
                    kind: "text"
                    text: "Cancel"
                    backdrop: AppTheme.darkSurface
                    onClicked: sheet.answer(undefined)
                }
                AppButton {
                    objectName: "table.save"
                    text: sheet.isNew ? "Add" : "Save"
                    onClicked: sheet.answer("save")
                }
            }
        }
    }
}
