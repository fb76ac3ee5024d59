import QtQuick

// The bookings popup over the till's pages: it announces new bookings and due reminders while no page or dialog
// stands over the till (`depth` 0) and opens a booking with `opened(day)`. The bookings book comes in a later build;
// until then there is nothing to announce and the popup shows nothing.
Item {
    id: root

    property int depth: 0
    signal opened(string day)

    objectName: "reservationPopup"
    visible: false
}
