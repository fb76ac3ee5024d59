import QtQuick
import Tavrin.Core
import Tavrin.Settings

// A run of new tables: "From" and "To" side by side, "Seats each" and the room (the first room chosen). "Add"
// answers the fields as typed with the room chosen, "Cancel" nothing.
AppDialog {
    id: dialog

    property var rooms: []

    objectName: "addTables"
    maxWidth: 560
    title: "Add tables"

    Row {
        width: parent ? parent.width : 400
        spacing: 12
        Column {
            width: (parent.width - 12) / 2
            spacing: 6
            Text { text: "From"; color: AppTheme.darkTextMuted; font.pixelSize: 14 }
            AppTextField {
                id: from
                objectName: "addTables.from"
                width: parent.width
                text: "1"
                inputMethodHints: Qt.ImhDigitsOnly
                validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
            }
        }
        Column {
            width: (parent.width - 12) / 2
            spacing: 6
            Text { text: "To"; color: AppTheme.darkTextMuted; font.pixelSize: 14 }
            AppTextField {
                id: to
                objectName: "addTables.to"
                width: parent.width
                text: "10"
                inputMethodHints: Qt.ImhDigitsOnly
                validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
            }
        }
    }
    Text { text: "Seats each"; color: AppTheme.darkTextMuted; font.pixelSize: 14 }
    AppTextField {
        id: seats
        objectName: "addTables.seats"
        width: parent ? parent.width : 400
        text: "4"
        inputMethodHints: Qt.ImhDigitsOnly
        validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
    }
    Text { text: "Room"; color: AppTheme.darkTextMuted; font.pixelSize: 14 }
    RoomChoice {
        id: room
        rooms: dialog.rooms
        room: dialog.rooms.length > 0 ? dialog.rooms[0] : ""
    }

    actions: [
        AppButton {
            objectName: "addTables.cancel"
            kind: "text"
            backdrop: AppTheme.darkSurface
            text: "Cancel"
            onClicked: dialog.answer(undefined)
        },
        AppButton {
            objectName: "addTables.add"
            backdrop: AppTheme.darkSurface
            text: "Add"
            onClicked: dialog.answer({ from: from.text, to: to.text, seats: seats.text, room: room.room })
        }
    ]
}
