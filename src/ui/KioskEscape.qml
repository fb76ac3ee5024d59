import QtQuick
import Tavrin.Core

// Wraps the role's screens while the kiosk lock is engaged: a square of 72 by 72 at the top left corner takes
// every touch there and, after a long press, opens the unlock sheet (only when the session holds an unlock hash).
Item {
    id: root

    default property alias content: holder.data
    property bool sheetOpen: false

    function ask() {
        if (!sheetOpen && KioskLock.canUnlock)
            sheetOpen = true
    }

    Item {
        id: holder
        anchors.fill: parent
    }

    MouseArea {
        objectName: "kioskEscapeCorner"
        x: 0
        y: 0
        width: 72
        height: 72
        z: 10
        onPressAndHold: root.ask()
    }

    Loader {
        objectName: "kioskUnlockLoader"
        anchors.fill: parent
        z: 100
        active: root.sheetOpen
        sourceComponent: UnlockSheet {
            onClosed: Qt.callLater(function() { root.sheetOpen = false })
        }
    }
}
