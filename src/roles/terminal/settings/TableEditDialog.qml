import QtQuick
import Tavrin.Core
import Tavrin.Settings

// One table of the plan: its number or name, its seats and its room. "Save" answers the fields as typed with the
// room chosen, "Remove" answers {remove: true}, "Cancel" nothing. `table` is {number, seats, room}.
AppDialog {
    id: dialog

    property var table: ({})
    property var rooms: []

    objectName: "tableEdit"
    maxWidth: 560
    title: "Table " + (table.number || "")

    Text { text: "Number or name"; color: AppTheme.darkTextMuted; font.pixelSize: 14 }
    AppTextField {
        id: number
        objectName: "tableEdit.number"
        width: parent ? parent.width : 400
        text: dialog.table.number || ""
    }
    Text { text: "Seats"; color: AppTheme.darkTextMuted; font.pixelSize: 14 }
    AppTextField {
        id: seats
        objectName: "tableEdit.seats"
        width: parent ? parent.width : 400
        text: dialog.table.seats || "4"
        inputMethodHints: Qt.ImhDigitsOnly
        validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
    }
    Text { text: "Room"; color: AppTheme.darkTextMuted; font.pixelSize: 14 }
    RoomChoice {
        id: room
        rooms: dialog.rooms
        room: dialog.table.room || ""
    }

    actions: [
        AppButton {
            objectName: "tableEdit.remove"
            kind: "text"
            danger: true
            backdrop: AppTheme.darkSurface
            text: "Remove"
            onClicked: dialog.answer({ remove: true })
        },
        AppButton {
            objectName: "tableEdit.cancel"
            kind: "text"
            backdrop: AppTheme.darkSurface
            text: "Cancel"
            onClicked: dialog.answer(undefined)
        },
        AppButton {
            objectName: "tableEdit.save"
            backdrop: AppTheme.darkSurface
            text: "Save"
            onClicked: dialog.answer({ remove: false, number: number.text, seats: seats.text, room: room.room })
        }
    ]
}
