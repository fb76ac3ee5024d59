import QtQuick
import Tavrin.Core

// The kiosk's few symbols, drawn in `colour` at `size`: "restaurant" (knife and fork) and "bag" are drawn from
// shapes; "wheelchair", "phone", "qr", "card", "ticket", "search", "home", "loyalty", "person", "again", "warning",
// "tick", "plus", "chevron", "takeaway" and "searchOff" are signs of the screen font.
Item {
    id: symbol

    property string name: ""
    property real size: 32
    property color colour: AppPalette.nearBlack

    implicitWidth: size
    implicitHeight: size

    readonly property var signs: ({ wheelchair: "♿", phone: "☎", qr: "▦", card: "▭", ticket: "✂", search: "⚲",
                                     home: "⌂", loyalty: "★", person: "☺", again: "↻", warning: "⚠", tick: "✓",
                                     plus: "+", chevron: "›", takeaway: "⇡", searchOff: "∅" })

    Text {
        visible: symbol.name !== "restaurant" && symbol.name !== "bag"
        anchors.centerIn: parent
        text: symbol.signs[symbol.name] || ""
        font.pixelSize: symbol.size
        color: symbol.colour
    }

    // Knife and fork.
    Item {
        visible: symbol.name === "restaurant"
        anchors.fill: parent
        Repeater {
            model: 3
            Rectangle {
                required property int index
                x: symbol.size * (0.18 + index * 0.1)
                y: symbol.size * 0.08
                width: symbol.size * 0.05
                height: symbol.size * 0.3
                radius: width / 2
                color: symbol.colour
            }
        }
        Rectangle {
            x: symbol.size * 0.18
            y: symbol.size * 0.34
            width: symbol.size * 0.25
            height: symbol.size * 0.1
            radius: height / 2
            color: symbol.colour
        }
        Rectangle {
            x: symbol.size * 0.27
            y: symbol.size * 0.4
            width: symbol.size * 0.07
            height: symbol.size * 0.52
            radius: width / 2
            color: symbol.colour
        }
        Rectangle {
            x: symbol.size * 0.62
            y: symbol.size * 0.08
            width: symbol.size * 0.14
            height: symbol.size * 0.46
            radius: width / 2
            color: symbol.colour
        }
        Rectangle {
            x: symbol.size * 0.655
            y: symbol.size * 0.4
            width: symbol.size * 0.07
            height: symbol.size * 0.52
            radius: width / 2
            color: symbol.colour
        }
    }

    // A shopping bag.
    Item {
        visible: symbol.name === "bag"
        anchors.fill: parent
        Rectangle {
            x: symbol.size * 0.32
            y: symbol.size * 0.06
            width: symbol.size * 0.36
            height: symbol.size * 0.4
            radius: width / 2
            color: "transparent"
            border.width: symbol.size * 0.06
            border.color: symbol.colour
        }
        Rectangle {
            x: symbol.size * 0.14
            y: symbol.size * 0.3
            width: symbol.size * 0.72
            height: symbol.size * 0.62
            radius: symbol.size * 0.08
            color: symbol.colour
        }
    }
}
