import QtQuick
import Tavrin.Core

// The mark on a day's tile: a pill with the day's bookings and guests (side by side, or one above the other when
// `stacked`), or an en dash when the day has no booking. `count` is {bookings, guests}.
Item {
    id: mark

    property var count: ({ bookings: 0, guests: 0 })
    property bool stacked: false
    property bool selected: false
    readonly property int bookings: count && count.bookings ? count.bookings : 0
    readonly property int guests: count && count.guests ? count.guests : 0
    readonly property color ink: selected ? AppColors.primary : AppTheme.labelOn(AppColors.primary)

    implicitWidth: bookings > 0 ? pill.width : dash.implicitWidth
    implicitHeight: bookings > 0 ? pill.height + 2 : dash.implicitHeight

    Accessible.role: Accessible.StaticText
    Accessible.name: bookings + " bookings, " + guests + " guests"

    Text {
        id: dash
        visible: mark.bookings === 0
        anchors.centerIn: parent
        text: "–"
        font.pixelSize: 13
        color: mark.selected ? AppTheme.labelOn(AppColors.primary) : AppTheme.darkTextMuted
    }

    Rectangle {
        id: pill
        visible: mark.bookings > 0
        y: 2
        anchors.horizontalCenter: parent.horizontalCenter
        width: pairs.width + 12
        height: pairs.height + 2
        radius: 8
        color: mark.selected ? "white" : AppColors.primary

        Grid {
            id: pairs
            anchors.centerIn: parent
            columns: mark.stacked ? 1 : 2
            columnSpacing: 7
            Row {
                spacing: 2
                Text { text: "☰"; font.pixelSize: 14; color: mark.ink }
                Text { text: mark.bookings; font.pixelSize: 13; font.weight: Font.Black; color: mark.ink }
            }
            Row {
                spacing: 2
                Text { text: "☺"; font.pixelSize: 14; color: mark.ink }
                Text { text: mark.guests; font.pixelSize: 13; font.weight: Font.Black; color: mark.ink }
            }
        }
    }
}
