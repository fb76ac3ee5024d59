import QtQuick
import Tavrin.Core
import Tavrin.TillFrame

// The Reservations tab's icon with the number of bookings waiting to be confirmed in a small amber badge (the icon
// alone while none waits).
TillIcon {
    property QtObject book: null

    name: "Reservations"
    badge: book ? book.waiting : 0
    badgeColour: AppPalette.amber700
}
