import QtQuick
import Tavrin.Core
import Tavrin.Waiter

// Scales the text of the waiter's screens with the handset: the shortest side of the screen sets the type scale's
// factor (`WaiterType`), none below 600 px, 1.15 up to 834 px, 1.2 from there. Its children fill it. The factor
// enters the theme here, once, so the shared screens shown inside (the floor plan, the sales screen, their pages)
// grow their text with the waiter's own; the theme has its own factor back when this goes.
Item {
    id: sized

    default property alias content: body.data
    readonly property real shortestSide: Math.min(width, height)
    readonly property real factor: WaiterType.factor
    property real themeBefore: 1

    objectName: "waiterSized"

    onShortestSideChanged: if (shortestSide > 0) WaiterType.fit(shortestSide)
    onFactorChanged: AppTheme.textFactor = factor
    Component.onCompleted: {
        themeBefore = AppTheme.textFactor
        if (shortestSide > 0)
            WaiterType.fit(shortestSide)
        AppTheme.textFactor = factor
    }
    Component.onDestruction: AppTheme.textFactor = themeBefore

    Item {
        id: body
        anchors.fill: parent
    }
}
