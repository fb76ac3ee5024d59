import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The two reminder lead times of the bookings book and an example reminder: "First reminder" and "Second reminder",
// each a field that opens the lead times on offer ("Off", "15 minutes before", …), and "Show me an example". A
// choice takes effect at once. `book` is the till's bookings book.
Column {
    id: settings

    property QtObject book: null
    property color surface: AppTheme.darkSurface

    objectName: "reminderSettings"
    spacing: 12

    Row {
        spacing: 10
        Text {
            text: "◷"
            font.pixelSize: 22
            color: AppTheme.readable(AppPalette.blue700, settings.surface)
        }
        Text {
            text: "Reservation reminders"
            font.pixelSize: 19
            font.bold: true
            color: AppTheme.darkText
        }
    }
    Text {
        width: parent.width
        wrapMode: Text.WordWrap
        text: "This till rings and shows who is coming. The guest is not sent anything."
        font.pixelSize: 15
        color: AppTheme.darkTextMuted
    }

    Repeater {
        model: ["First reminder", "Second reminder"]
        Column {
            id: field
            required property int index
            required property string modelData
            readonly property int minutes: settings.book ? settings.book.remindMinutes[index] : 0
            width: settings.width
            spacing: 4
            Text {
                text: field.modelData
                font.pixelSize: 14
                color: AppTheme.darkTextMuted
            }
            AppButton {
                objectName: "reminders.field" + field.index
                width: parent.width
                kind: "tonal"
                backdrop: settings.surface
                text: (field.minutes === 0 ? "Off" : field.minutes + " minutes before") + "  ▾"
                onClicked: {
                    const window = settings.Window.window
                    if (!window || !settings.book)
                        return
                    const list = choices.createObject(window.contentItem, { book: settings.book, index: field.index,
                                                                            title: field.modelData })
                    list.answered.connect(function(value) {
                        if (value !== undefined && value !== null && settings.book)
                            settings.book.setRemind(field.index, value)
                        list.destroy(1000)
                    })
                    list.open()
                }
            }
        }
    }

    AppButton {
        objectName: "reminders.example"
        kind: "tonal"
        backdrop: settings.surface
        text: "♫  Show me an example"
        onClicked: if (settings.book) settings.book.showSample()
    }

    Component {
        id: choices
        ReminderChoices {}
    }
}
