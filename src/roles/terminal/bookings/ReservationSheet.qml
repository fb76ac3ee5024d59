import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The detail of one booking in a sheet from the bottom (the narrow layout), up to 85 % of the screen's height. It
// looks the booking up in the open day each time the book changes: one moved to another day, or a day opened
// meanwhile, reads "This booking is on another day now.". It closes by the usual gestures only.
AppSheet {
    id: sheet

    property QtObject view: null
    property string bookingId: ""
    property Item screen: null
    readonly property bool found: view !== null && view.book !== null
                                  && (view.book.revision, view.book.booking(bookingId).id !== undefined)

    objectName: "reservationSheet"
    maxHeightShare: 0.85

    contentItem: Flickable {
        implicitHeight: Math.min(content.implicitHeight, 2000)
        contentHeight: content.implicitHeight
        contentWidth: width
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: content
            width: parent.width
            ReservationDetail {
                visible: sheet.found
                width: parent.width
                view: sheet.view
                bookingId: sheet.bookingId
                onEdit: id => { if (sheet.screen) sheet.screen.openForm(id, false) }
            }
            Text {
                objectName: "sheet.otherDay"
                visible: !sheet.found
                width: parent.width
                topPadding: 24
                bottomPadding: 24
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: "This booking is on another day now."
                color: AppTheme.darkTextMuted
                font.pixelSize: 17
            }
        }
    }
}
