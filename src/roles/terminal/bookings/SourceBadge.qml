import QtQuick
import Tavrin.Core

// The source of a booking as a small label ("OpenTable" in its red, "Walk-in" and "Online" in grey); it takes no
// room for a booking without a label (a phone booking). `booking` is a booking's display map.
BookingTag {
    property var booking: ({})

    visible: text !== ""
    text: booking && booking.sourceLabel ? booking.sourceLabel : ""
    colour: booking && booking.sourceColor ? booking.sourceColor : AppPalette.gray500
}
