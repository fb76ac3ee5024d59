import QtQuick
import Tavrin.Waiter

// Scales the text of the waiter's screens with the handset: the shortest side of the screen sets the type scale's
// factor (`WaiterType`), none below 600 px, 1.15 up to 834 px, 1.2 from there. Its children fill it.
Item {
    id: sized

    default property alias content: body.data
    readonly property real shortestSide: Math.min(width, height)
    readonly property real factor: WaiterType.factor

    objectName: "waiterSized"

    onShortestSideChanged: if (shortestSide > 0) WaiterType.fit(shortestSide)
    Component.onCompleted: if (shortestSide > 0) WaiterType.fit(shortestSide)

    Item {
        id: body
        anchors.fill: parent
    }
}
