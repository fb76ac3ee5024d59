import QtQuick
import Tavrin.Shell

// The top of the root view: while the customer display is split, the application is placed on its own monitor's
// part of the window and the customer screen on the customer's; otherwise the application fills the window.
Item {
    id: root

    default property alias content: appSlot.data
    property QtObject display: Shell.customerDisplay
    readonly property bool split: display !== null && display.split
    // The screen size the application is told: its monitor's while split, else the window's display.
    readonly property size appScreenSize: split ? Qt.size(display.appArea.width, display.appArea.height)
                                                : Qt.size(Screen.width, Screen.height)

    objectName: "customerDisplaySplit"

    Item {
        id: appSlot
        objectName: "applicationArea"
        x: root.split ? root.display.appArea.x : 0
        y: root.split ? root.display.appArea.y : 0
        width: root.split ? root.display.appArea.width : root.width
        height: root.split ? root.display.appArea.height : root.height
    }

    Loader {
        objectName: "customerArea"
        active: root.split
        x: root.split ? root.display.customerArea.x : 0
        y: root.split ? root.display.customerArea.y : 0
        width: root.split ? root.display.customerArea.width : 0
        height: root.split ? root.display.customerArea.height : 0
        source: "CustomerScreen.qml"
        onLoaded: item.display = Qt.binding(() => root.display)
    }
}
