import QtQuick
import Tavrin.Core

// A till icon by name, drawn with the screen font's symbols, with an optional count badge on its top-right corner.
//   TillIcon { name: "Orders"; filled: true; size: 28; badge: 3 }
Item {
    id: root

    property string name: ""
    property bool filled: false
    property real size: 28
    property color colour: AppColors.primary
    property int badge: 0
    property color badgeColour: AppColors.primary

    // The outlined and filled symbols of each icon (a function, so that no icon carries a table of its own).
    function glyphOf(name, filled) {
        switch (name) {
        case "Home": return "⌂"
        case "Sales": return filled ? "▦" : "▤"
        case "Orders": return "☰"
        case "Tables": return filled ? "⛂" : "⛀"
        case "Reservations": return filled ? "☑" : "☐"
        case "Collections": return filled ? "⊠" : "⊡"
        case "Cash": return filled ? "⛃" : "⛁"
        case "Stock": return filled ? "■" : "□"
        case "Hub": return "☷"
        case "Report": return "▥"
        case "Cold": return "❄"
        case "Clock-In": return "▣"
        case "Loyalty": return filled ? "★" : "☆"
        case "Settings": return "⚙"
        case "signedIn": return "●"
        case "signIn": return "→"
        case "switch": return "⇄"
        case "pin": return "✎"
        case "qr": return "▣"
        case "out": return "←"
        case "in": return "→"
        case "clock": return "◷"
        case "globe": return "◎"
        case "refresh": return "↻"
        case "close": return "✕"
        case "smaller": return "⊖"
        case "bigger": return "⊕"
        case "reset": return "↺"
        case "resize": return "⇲"
        case "cloudOff": return "⊘"
        case "camera": return "◉"
        case "timerOff": return "⊘"
        }
        return ""
    }

    implicitWidth: size
    implicitHeight: size

    Text {
        anchors.centerIn: parent
        text: root.glyphOf(root.name, root.filled)
        font.pixelSize: root.size
        color: root.colour
    }

    // The badge, made while there is a count.
    Loader {
        active: root.badge > 0
        x: root.width - width / 2
        y: -height / 3
        sourceComponent: Component {
            Rectangle {
                objectName: "iconBadge"
                height: Math.max(18, root.size * 0.6)
                width: Math.max(height, badgeText.implicitWidth + 10)
                radius: height / 2
                color: root.badgeColour
                border.color: AppPalette.iconRing
                border.width: 1.5
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: root.badge
                    font.pixelSize: Math.max(11, root.size * 0.4)
                    font.weight: Font.Black
                    color: AppTheme.labelOn(parent.color)
                }
            }
        }
    }
}
