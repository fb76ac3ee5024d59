import QtQuick
import Tavrin.Core
import Tavrin.Bookings

// One booking of the list: its time (red when the party is late), the name, the guests, the tables, the source, an
// allergy and lateness; at the right the step that moves it on (disabled while it is written), else its status.
// A card, dimmed when the booking is over, outlined in the primary colour when selected; a tap outside the step
// calls `tapped`. `booking` is the booking's display map; `view` the tab's state.
Rectangle {
    id: row

    property var booking: ({})
    property QtObject view: null
    property bool selected: false
    signal tapped(string id)

    readonly property bool holds: !!booking && booking.holds === true
    readonly property color surface: holds ? AppTheme.darkSurface : AppPalette.darkSurfaceOver

    objectName: "reservationRow." + (booking && booking.id ? booking.id : "")
    implicitHeight: Math.max(72, middle.implicitHeight + 20)
    radius: 14
    color: surface
    border.width: selected ? 2 : 1
    border.color: selected ? AppColors.primary : AppTheme.darkLine

    BookingKeys {
        id: keys
        view: row.view
        bookingId: row.booking && row.booking.id ? row.booking.id : ""
    }

    MouseArea {
        objectName: row.objectName + ".touch"
        anchors.fill: parent
        onClicked: row.tapped(row.booking.id)
    }

    Text {
        id: time
        objectName: row.objectName + ".time"
        x: 12
        width: 60
        anchors.verticalCenter: parent.verticalCenter
        text: row.booking && row.booking.time ? row.booking.time : ""
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 12
        font.pixelSize: 22
        font.weight: Font.Black
        color: row.booking && row.booking.late ? AppTheme.readable(AppPalette.red700, row.surface) : AppTheme.darkText
    }

    Column {
        id: middle
        anchors.left: time.right
        anchors.leftMargin: 12
        anchors.right: right.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Text {
            width: parent.width
            text: row.booking && row.booking.name ? row.booking.name : ""
            elide: Text.ElideRight
            font.pixelSize: 17
            font.bold: true
            color: AppTheme.darkText
        }
        Flow {
            width: parent.width
            spacing: 8
            Text {
                text: row.booking && row.booking.guests ? row.booking.guests : ""
                font.pixelSize: 14
                color: AppTheme.darkTextMuted
            }
            Text {
                visible: !!row.booking && row.booking.hasTables === true
                text: row.booking && row.booking.tablesWords ? row.booking.tablesWords : ""
                font.pixelSize: 14
                color: AppTheme.darkTextMuted
            }
            SourceBadge { booking: row.booking; backdrop: row.surface }
            BookingTag {
                visible: !!row.booking && row.booking.allergies !== undefined && row.booking.allergies !== ""
                text: "Allergy"
                colour: AppPalette.red700
                backdrop: row.surface
            }
            BookingTag {
                objectName: row.objectName + ".late"
                visible: !!row.booking && row.booking.late === true
                text: "Late"
                colour: AppPalette.red700
                backdrop: row.surface
            }
        }
    }

    Item {
        id: right
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: keys.hasStep ? step.width : status.width
        height: keys.hasStep ? step.height : status.height

        AppButton {
            id: step
            objectName: row.objectName + ".step"
            visible: keys.hasStep
            enabled: !keys.busy
            text: keys.stepLabel
            colour: keys.stepColor
            implicitWidth: Math.max(104, implicitContentWidth + 40)
            onClicked: keys.next()
        }
        BookingTag {
            id: status
            objectName: row.objectName + ".status"
            visible: !keys.hasStep
            text: row.booking && row.booking.statusWords ? row.booking.statusWords : ""
            colour: row.booking && row.booking.statusColor ? row.booking.statusColor : AppPalette.gray500
            backdrop: row.surface
        }
    }
}
