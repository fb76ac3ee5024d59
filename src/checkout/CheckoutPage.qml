import QtQuick
import Tavrin.Core

// The open checkout of a till as a full page over whatever is under it: `host` is the till's CheckoutHost. Shown
// while a checkout is open; gone when it answered.
Item {
    id: page
    objectName: "checkoutPage"

    required property QtObject host

    visible: host !== null && host.current !== null

    Loader {
        anchors.fill: parent
        active: page.host !== null && page.host.current !== null
        sourceComponent: CheckoutScreen {
            checkout: page.host.current
        }
    }
}
