import QtQuick

// The body of the till or waiter role with the menu-arranging bar and the customise bar laid over its bottom, one
// above the other.
Item {
    id: root

    default property alias content: body.data

    Item {
        id: body
        anchors.fill: parent
    }

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        ArrangeBar {
            width: parent.width
        }
        CustomiseBar {
            width: parent.width
        }
    }
}
