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

    // Outlined and filled symbols of each icon.
    readonly property var glyphs: ({
        "Home": ["⌂", "⌂"], "Sales": ["▤", "▦"], "Orders": ["☰", "☰"], "Tables": ["⛀", "⛂"],
        "Reservations": ["☐", "☑"], "Collections": ["⊡", "⊠"], "Cash": ["⛁", "⛃"], "Stock": ["□", "■"],
        "Hub": ["☷", "☷"], "Report": ["▥", "▥"], "Cold": ["❄", "❄"], "Clock-In": ["▣", "▣"],
        "Loyalty": ["☆", "★"], "Settings": ["⚙", "⚙"], "signedIn": ["●", "●"], "signIn": ["→", "→"],
        "switch": ["⇄", "⇄"], "pin": ["✎", "✎"], "qr": ["▣", "▣"], "out": ["←", "←"], "in": ["→", "→"],
        "clock": ["◷", "◷"], "globe": ["◎", "◎"], "refresh": ["↻", "↻"], "close": ["✕", "✕"],
        "smaller": ["⊖", "⊖"], "bigger": ["⊕", "⊕"], "reset": ["↺", "↺"], "resize": ["⇲", "⇲"],
        "cloudOff": ["⊘", "⊘"], "camera": ["◉", "◉"], "timerOff": ["⊘", "⊘"]
    })

    implicitWidth: size
    implicitHeight: size

    Text {
        anchors.centerIn: parent
        text: root.glyphs[root.name] ? root.glyphs[root.name][root.filled ? 1 : 0] : ""
        font.pixelSize: root.size
        color: root.colour
    }

    Rectangle {
        objectName: "iconBadge"
        visible: root.badge > 0
        height: Math.max(18, root.size * 0.6)
        width: Math.max(height, badgeText.implicitWidth + 10)
        radius: height / 2
        x: root.width - width / 2
        y: -height / 3
        color: root.badgeColour
        border.color: "#141414"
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
