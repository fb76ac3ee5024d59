import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Bookings

// The bookings popup over every till screen: at the top centre (12 px in, at most 520 wide, scrolling when taller
// than the screen) the card of a new booking the server lists as an arrival, and under it the card of the reminders
// due. Nothing shows while there is neither. "Open" is offered only while no page or dialog stands over the till
// (`depth` 0); `opened(day)` asks the till to open that day's bookings. `book` is the till's bookings book.
Item {
    id: root

    property QtObject book: null
    property int depth: 0
    signal opened(string day)

    readonly property bool anything: arrival.shown || (root.book !== null && root.book.reminders.length > 0)

    objectName: "reservationPopup"
    visible: anything

    ArrivalCard {
        id: arrival
        book: root.book
        onOpened: day => root.opened(day)
    }

    // Only as large as the cards, so touches beside them reach the screen below.
    Flickable {
        x: Math.round((root.width - width) / 2)
        y: 12
        width: Math.max(0, Math.min(520, root.width - 24))
        height: Math.max(0, Math.min(cards.height, root.height - 24))
        contentHeight: cards.height
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height
        clip: true

        Column {
            id: cards
            width: parent.width
            spacing: 10

            Rectangle {
                id: arrivalCard
                objectName: "arrivalCard"
                visible: arrival.shown
                width: parent.width
                height: arrivalColumn.height + 32
                radius: 18
                color: AppTheme.darkSurface
                border.width: 2
                border.color: AppColors.primary

                Column {
                    id: arrivalColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 6

                    Row {
                        spacing: 8
                        Text {
                            text: "☑"
                            font.pixelSize: 22
                            color: AppTheme.readable(AppColors.primary, AppTheme.darkSurface)
                        }
                        Text {
                            objectName: "arrival.title"
                            text: "New reservation"
                            font.pixelSize: 19
                            font.weight: Font.Black
                            color: AppTheme.darkText
                        }
                        SourceBadge {
                            anchors.verticalCenter: parent.verticalCenter
                            booking: arrival.arrival
                        }
                        Text {
                            objectName: "arrival.more"
                            visible: arrival.moreText !== ""
                            anchors.verticalCenter: parent.verticalCenter
                            text: arrival.moreText
                            font.pixelSize: 14
                            color: AppTheme.darkTextMuted
                        }
                    }
                    Text {
                        objectName: "arrival.when"
                        width: parent.width
                        text: arrival.arrival.when || ""
                        wrapMode: Text.WordWrap
                        font.pixelSize: 22
                        font.bold: true
                        color: AppTheme.darkText
                    }
                    Text {
                        objectName: "arrival.contact"
                        width: parent.width
                        text: arrival.arrival.contact || ""
                        elide: Text.ElideRight
                        font.pixelSize: 16
                        color: AppTheme.darkText
                    }
                    Text {
                        objectName: "arrival.allergy"
                        visible: text !== ""
                        width: parent.width
                        text: arrival.arrival.allergies ? "Allergy: " + arrival.arrival.allergies : ""
                        maximumLineCount: 2
                        wrapMode: Text.WordWrap
                        elide: Text.ElideRight
                        font.pixelSize: 16
                        font.bold: true
                        color: AppTheme.readable(AppPalette.red700, AppTheme.darkSurface)
                    }
                    Text {
                        objectName: "arrival.notes"
                        visible: text !== ""
                        width: parent.width
                        text: arrival.arrival.notes || ""
                        maximumLineCount: 2
                        wrapMode: Text.WordWrap
                        elide: Text.ElideRight
                        font.pixelSize: 15
                        color: AppTheme.darkTextMuted
                    }
                    Text {
                        objectName: "arrival.error"
                        visible: arrival.error !== ""
                        width: parent.width
                        text: arrival.error
                        wrapMode: Text.WordWrap
                        font.pixelSize: 15
                        color: AppTheme.readable(AppPalette.red700, AppTheme.darkSurface)
                    }
                    Flow {
                        width: parent.width
                        spacing: 8
                        topPadding: 4
                        opacity: arrival.busy ? 0.5 : 1
                        AppButton {
                            objectName: "arrival.answer"
                            text: arrival.answerLabel
                            onClicked: arrival.answer()
                        }
                        AppButton {
                            objectName: "arrival.open"
                            visible: root.depth === 0
                            kind: "tonal"
                            backdrop: AppTheme.darkSurface
                            text: "Open"
                            onClicked: arrival.open()
                        }
                        AppButton {
                            objectName: "arrival.later"
                            kind: "tonal"
                            backdrop: AppTheme.darkSurface
                            text: "Later"
                            onClicked: arrival.putOff()
                        }
                    }
                }
            }

            // Made afresh (and armed again) when the arrival card comes or goes.
            Loader {
                id: reminder
                width: parent.width
                property bool withArrival: arrival.shown
                onWithArrivalChanged: { active = false; active = true }
                sourceComponent: ReminderCard {
                    book: root.book
                    depth: root.depth
                    onOpened: day => root.opened(day)
                }
            }
        }
    }
}
