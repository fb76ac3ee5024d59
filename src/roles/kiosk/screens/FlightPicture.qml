import QtQuick
import Tavrin.Core
import Tavrin.Kiosk

// One flight of an added item's picture to the basket, made by `FlyToCart.run` in the overlay it is given: a
// rounded beige square with the picture cropped to cover it, flying on an arc for 700 ms towards wherever the
// basket icon is on each frame, shrinking to 18 % and fading at the end. It takes no touches and takes itself
// away when it lands.
Item {
    id: flight

    property rect from
    property string image: ""
    property real progress: 0

    // Told when it has landed; its maker then takes it away.
    signal landed()

    readonly property var frame: {
        const target = FlyToCart.rectOf(FlyToCart.cartKey)
        // Scene coordinates, as the overlay may not start at the window's corner.
        const origin = parent ? parent.mapFromItem(null, 0, 0) : Qt.point(0, 0)
        const start = Qt.rect(from.x + origin.x, from.y + origin.y, from.width, from.height)
        const dest = target ? Qt.rect(target.x + origin.x, target.y + origin.y, target.width, target.height) : null
        return FlyToCart.frame(progress, start, dest)
    }

    objectName: "kioskFlight"
    enabled: false
    x: frame.x
    y: frame.y
    width: frame.width
    height: frame.height
    opacity: frame.opacity
    z: 1000

    Rectangle {
        // The soft shadow: black at a quarter, a little below.
        anchors.fill: parent
        anchors.topMargin: 8
        anchors.bottomMargin: -8
        radius: flight.frame.radius
        color: AppPalette.black13
    }
    Rectangle {
        id: square
        anchors.fill: parent
        radius: flight.frame.radius
        color: AppPalette.kioskBeige
        clip: true

        Image {
            anchors.fill: parent
            source: flight.image !== "" ? Pictures.localImage(flight.image) : ""
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            cache: true
        }
    }

    NumberAnimation on progress {
        from: 0
        to: 1
        duration: KioskScreens.flightMs
        running: true
        onFinished: flight.landed()
    }
}
