import QtQuick
import Tavrin.Core

// A tile that can be dragged onto another while the menu is unlocked: a press held for 150 ms lifts it; the tile
// in place dims to 25 % while a copy (150 × 150) follows the finger; dropped on another tile, `moved(from, to)`
// tells where. A plain tap while unlocked is passed on as `tapped`.
Item {
    id: target

    property bool enabled: false
    property int index: -1
    default property alias content: holder.data

    signal moved(int from, int to)
    signal tapped()

    Item {
        id: holder
        anchors.fill: parent
        opacity: mouse.lifted ? 0.25 : 1
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: -2
        visible: drop.containsDrag
        radius: 14
        color: "transparent"
        border.width: 3
        border.color: AppColors.primary
    }

    Item {
        id: ghost
        property int index: target.index
        width: 150
        height: 150
        opacity: 0.9
        visible: mouse.lifted
        Drag.active: mouse.lifted
        Drag.source: ghost
        Drag.hotSpot.x: 75
        Drag.hotSpot.y: 75
        Drag.keys: ["registerTile"]
        Rectangle { anchors.fill: parent; radius: 10; color: AppTheme.darkControl; border.color: AppColors.primary; border.width: 2 }
    }

    MouseArea {
        id: mouse
        property bool lifted: false
        anchors.fill: parent
        enabled: target.enabled
        pressAndHoldInterval: 150
        drag.target: lifted ? ghost : null
        drag.threshold: 0
        onPressAndHold: {
            ghost.x = mouseX - 75
            ghost.y = mouseY - 75
            lifted = true
        }
        onReleased: {
            if (lifted)
                ghost.Drag.drop()
            lifted = false
            ghost.x = 0
            ghost.y = 0
        }
        onCanceled: lifted = false
        onClicked: if (!lifted) target.tapped()
    }

    DropArea {
        id: drop
        anchors.fill: parent
        enabled: target.enabled
        keys: ["registerTile"]
        onDropped: drag => {
            const from = drag.source ? drag.source.index : -1
            if (from >= 0 && from !== target.index)
                target.moved(from, target.index)
        }
    }
}
