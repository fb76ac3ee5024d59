import QtQuick
import Tavrin.Core
import Tavrin.Bookings

// The card of the due reminders: an alarm in blue and "Reservation in 5 minutes" (or "3 reservations, the first
// in …"), the first three with their time, name, guests, table, phone, "Not confirmed" and allergy, "+n more", then
// "Got it" and, while nothing stands over the till, "Open". Its buttons wait 900 ms after it appears.
Rectangle {
    id: card

    property QtObject book: null
    property int depth: 0
    signal opened(string day)

    readonly property color blue: AppTheme.readable(AppPalette.blue700, AppTheme.darkSurface)

    objectName: "reminderCard"
    visible: cardState.shown
    width: parent ? parent.width : 520
    height: visible ? column.height + 32 : 0
    radius: 18
    color: AppTheme.darkSurface
    border.width: 2
    border.color: AppPalette.blue700

    ReminderCardState {
        id: cardState
        book: card.book
        onOpened: day => card.opened(day)
    }

    Column {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 6

        Row {
            spacing: 8
            Text { text: "◷"; font.pixelSize: 22; color: card.blue }
            Text {
                objectName: "reminder.title"
                text: cardState.title
                font.pixelSize: 19
                font.weight: Font.Black
                color: AppTheme.darkText
            }
        }
        Repeater {
            model: cardState.lines
            Column {
                required property var modelData
                width: column.width
                spacing: 2
                Text {
                    objectName: "reminder.head"
                    width: parent.width
                    text: modelData.head
                    elide: Text.ElideRight
                    font.pixelSize: 16
                    font.bold: true
                    color: AppTheme.darkText
                }
                Text {
                    width: parent.width
                    text: modelData.detail
                    elide: Text.ElideRight
                    font.pixelSize: 15
                    color: AppTheme.darkTextMuted
                }
                Text {
                    visible: modelData.allergy !== ""
                    width: parent.width
                    text: modelData.allergy
                    elide: Text.ElideRight
                    font.pixelSize: 15
                    font.bold: true
                    color: AppTheme.readable(AppPalette.red700, AppTheme.darkSurface)
                }
            }
        }
        Text {
            objectName: "reminder.more"
            visible: cardState.moreText !== ""
            text: cardState.moreText
            font.pixelSize: 14
            color: AppTheme.darkTextMuted
        }
        Flow {
            width: parent.width
            spacing: 8
            topPadding: 4
            AppButton {
                objectName: "reminder.gotIt"
                colour: AppPalette.blue700
                text: "Got it"
                onClicked: cardState.gotIt()
            }
            AppButton {
                objectName: "reminder.open"
                visible: card.depth === 0
                kind: "tonal"
                backdrop: AppTheme.darkSurface
                text: "Open"
                onClicked: cardState.open()
            }
        }
    }
}
