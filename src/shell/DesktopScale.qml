import QtQuick
import Tavrin.Shell

// Lays its content out for the size of the display and draws it shrunk when the window is smaller than the
// display (scale clamped to 0.4 .. 1.0; drawn unchanged above 0.98). The content fills the box it is given.
Item {
    id: root

    default property alias content: box.data
    // The size of the display the application is laid out for: the window's display, or, while the customer
    // display is split, the application's own monitor.
    property size displaySize: Qt.size(Screen.width, Screen.height)
    readonly property real factor: ScaleRule.factor(width, height, displaySize.width, displaySize.height)
    // The size the content is laid out at.
    readonly property size layoutSize: Qt.size(box.width, box.height)

    objectName: "desktopScale"
    clip: factor < 1

    Item {
        id: box
        objectName: "desktopScaleBox"
        width: root.width / root.factor
        height: root.height / root.factor
        scale: root.factor
        transformOrigin: Item.TopLeft
    }
}
