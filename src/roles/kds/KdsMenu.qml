import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The top bar's menu over the dimmed screen. Compact, it starts with the bell, auto-print, products, roll width
// and refresh (their OFF forms red and bold); then always the lanes on screen, the bell volume and unpairing.
// Each entry answers its value ("bell", "printer", "products", "roll", "refresh", "lanes", "volume", "unpair").
Popup {
    id: menu

    property QtObject kds: null
    property bool compact: false

    signal chosen(string value)

    objectName: "kdsMenu"
    modal: true
    dim: true
    padding: 8
    width: 300
    x: parent ? parent.width - width - 8 : 0
    y: 68

    onVisibleChanged: OpenDialogs.track(menu, visible)
    Component.onDestruction: OpenDialogs.track(menu, false)

    readonly property var entries: {
        const k = menu.kds
        const out = []
        if (!k)
            return out
        if (menu.compact) {
            out.push({ value: "bell", text: k.bellOn ? "Bell on" : "Bell OFF", off: !k.bellOn })
            out.push({ value: "printer", text: k.printerOn ? "Auto-print on" : "Auto-print OFF", off: !k.printerOn })
            out.push({ value: "products", text: k.productsOn ? "Products on" : "Products OFF", off: !k.productsOn })
            out.push({ value: "roll", text: k.rollWide ? "Roll: 80mm" : "Roll: 58mm", off: false })
            out.push({ value: "refresh", text: "Refresh", off: false })
            out.push({ value: "", text: "", off: false })
        }
        out.push({ value: "lanes", text: k.lanesEntry, off: false })
        out.push({ value: "volume", text: "Bell volume", off: false })
        out.push({ value: "unpair", text: "Unpair this device", off: false })
        return out
    }

    background: Rectangle {
        color: AppPalette.stone800
        radius: 12
        border.color: AppPalette.stone700
    }

    contentItem: Column {
        Repeater {
            model: menu.entries
            delegate: Item {
                id: slot
                required property var modelData
                readonly property bool divider: modelData.value === ""
                width: 284
                height: divider ? 9 : 48

                Rectangle {
                    visible: slot.divider
                    anchors.centerIn: parent
                    width: parent.width
                    height: 1
                    color: AppPalette.stone600
                }
                AbstractButton {
                    id: row
                    objectName: "kdsMenu." + slot.modelData.value
                    visible: !slot.divider
                    anchors.fill: parent
                    focusPolicy: Qt.NoFocus
                    onClicked: {
                        const value = slot.modelData.value
                        menu.close()
                        menu.chosen(value)
                    }
                    background: Rectangle { radius: 8; color: row.down ? AppPalette.stone700 : "transparent" }
                    contentItem: Text {
                        objectName: "kdsMenuText." + slot.modelData.value
                        leftPadding: 12
                        verticalAlignment: Text.AlignVCenter
                        text: slot.modelData.text
                        color: slot.modelData.off ? AppPalette.red400 : "white"
                        font.pixelSize: 16
                        font.bold: slot.modelData.off === true
                    }
                }
            }
        }
    }
}
