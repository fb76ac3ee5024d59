import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The pickup time of a round's take-away lines: hours and minutes, or "No time" to clear it.
AppSheet {
    id: sheet

    required property QtObject register
    property int hour: 12
    property int minute: 0

    objectName: "register.pickupSheet"
    maxWidth: 420
    centred: true

    // Closed without a time: the time is cleared.
    onAnswered: value => { if (value === undefined) register.setPickupTime("") }

    onAboutToShow: {
        const now = new Date()
        const chosen = register.ticket.hasPickupTime ? register.ticket.pickupText.split(":") : [now.getHours(), now.getMinutes()]
        hour = Number(chosen[0])
        minute = Number(chosen[1])
    }

    function text2(n) { return (n < 10 ? "0" : "") + n }

    contentItem: Column {
        spacing: 16

        Text {
            text: "Pickup time"
            color: AppTheme.darkText
            font.pixelSize: 20 * AppTheme.textFactor
            font.weight: Font.Black
        }

        Row {
            spacing: 12
            anchors.horizontalCenter: parent.horizontalCenter
            AppButton { kind: "tonal"; width: 56; text: "−"; backdrop: AppTheme.darkSurface; onClicked: sheet.hour = (sheet.hour + 23) % 24 }
            Text {
                objectName: "pickup.time"
                width: 100
                height: 50
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: sheet.text2(sheet.hour) + ":" + sheet.text2(sheet.minute)
                color: AppTheme.darkText
                font.pixelSize: 28 * AppTheme.textFactor
                font.weight: Font.Bold
            }
            AppButton { kind: "tonal"; width: 56; text: "+"; backdrop: AppTheme.darkSurface; onClicked: sheet.hour = (sheet.hour + 1) % 24 }
        }
        Row {
            spacing: 12
            anchors.horizontalCenter: parent.horizontalCenter
            AppButton { kind: "tonal"; width: 90; text: "−5 min"; backdrop: AppTheme.darkSurface; onClicked: sheet.minute = (sheet.minute + 55) % 60 }
            AppButton { kind: "tonal"; width: 90; text: "+5 min"; backdrop: AppTheme.darkSurface; onClicked: sheet.minute = (sheet.minute + 5) % 60 }
        }
        Row {
            spacing: 12
            anchors.right: parent.right
            AppButton {
                kind: "text"
                text: "No time"
                backdrop: AppTheme.darkSurface
                onClicked: {
                    sheet.register.setPickupTime("")
                    sheet.answer(false)
                }
            }
            AppButton {
                objectName: "pickup.set"
                text: "Set"
                backdrop: AppTheme.darkSurface
                onClicked: {
                    sheet.register.setPickupTime(sheet.text2(sheet.hour) + ":" + sheet.text2(sheet.minute))
                    sheet.answer(true)
                }
            }
        }
    }
}
