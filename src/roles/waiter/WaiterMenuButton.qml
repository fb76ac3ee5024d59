import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.TillFrame

// The waiter's three navigation keys alone, for a screen that keeps a bar of its own: home, tables and orders,
// the shown one filled (28) and the others outlined (25), each at least 52 by 52. Outside the waiter app (no
// `waiterNav` in the screen tree) it takes no room.
Row {
    id: keys

    property QtObject waiterNav: null
    property QtObject foundNav: null
    readonly property QtObject nav: waiterNav !== null ? waiterNav : foundNav

    function findUp(item, name) {
        for (let i = item; i; i = i.parent)
            if (i[name] !== undefined && i[name] !== null)
                return i[name]
        return null
    }

    objectName: "waiterMenuButton"
    visible: nav !== null
    width: visible ? implicitWidth : 0
    height: visible ? implicitHeight : 0

    Component.onCompleted: if (waiterNav === null) foundNav = findUp(keys.parent, "waiterNav")

    Repeater {
        model: keys.nav !== null ? [{ index: 3, icon: "Home", tip: "Home" },
                                    { index: 0, icon: "Tables", tip: "Tables" },
                                    { index: 1, icon: "Orders", tip: "Orders" }] : []
        delegate: Item {
            id: cell
            required property var modelData
            readonly property bool current: keys.nav !== null && keys.nav.index === modelData.index
            objectName: "waiterMenuButton." + modelData.tip
            width: 60
            height: 60
            TillIcon {
                anchors.centerIn: parent
                name: cell.modelData.icon
                filled: cell.current
                size: cell.current ? 28 : 25
                colour: AppPalette.white
            }
            MouseArea {
                id: touch
                objectName: "waiterMenuButton." + cell.modelData.tip + ".touch"
                anchors.fill: parent
                anchors.margins: 4
                onClicked: {
                    const stack = keys.findUp(keys.parent, "waiterStack")
                    if (stack && stack.depth > 1)
                        stack.pop(null)
                    keys.nav.go(cell.modelData.index)
                }
            }
            ToolTip.visible: touch.pressed
            ToolTip.text: cell.modelData.tip
        }
    }
}
