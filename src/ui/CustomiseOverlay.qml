import QtQuick
import Tavrin.Core

// The body of the till or waiter role with the menu-arranging bar and the customise bar laid over its bottom, one
// above the other.
Item {
    id: root

    default property alias content: body.data

    Item {
        id: body
        anchors.fill: parent
    }

    // Each bar is made when it is first needed, and kept.
    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        Loader {
            width: parent.width
            active: false
            readonly property bool wanted: MenuArrange.active
            onWantedChanged: if (wanted) active = true
            Component.onCompleted: if (wanted) active = true
            source: "ArrangeBar.qml"
        }
        Loader {
            width: parent.width
            active: false
            readonly property bool wanted: TillCustomise.editing
            onWantedChanged: if (wanted) active = true
            Component.onCompleted: if (wanted) active = true
            source: "CustomiseBar.qml"
        }
    }
}
