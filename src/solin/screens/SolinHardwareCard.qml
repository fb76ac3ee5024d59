import QtQuick
import Tavrin.Solin

// A panel of the printer-and-card-machine page: an icon, a title, the pill "Not set", its own content, and at its
// foot "Set this up later in Settings" in the accent.
Rectangle {
    id: card
    property string icon: ""
    property string title: ""
    default property alias content: inner.data
    width: parent ? parent.width : 400
    implicitHeight: column.implicitHeight + 32
    radius: 16
    color: SolinColors.panel
    border.color: SolinColors.idleBorder
    Column {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: 12
        Item {
            width: parent.width
            height: Math.max(titleRow.implicitHeight, pill.implicitHeight)
            Row {
                id: titleRow
                spacing: 12
                Text { text: card.icon; color: SolinColors.accent; font.pixelSize: 22 }
                Text {
                    text: card.title
                    color: SolinColors.text
                    font.pixelSize: 17
                    font.weight: Font.Bold
                }
            }
            SolinPill {
                id: pill
                anchors.right: parent.right
                text: "Not set"
            }
        }
        Column {
            id: inner
            width: parent.width
            spacing: 10
        }
        Text {
            text: "Set this up later in Settings"
            color: SolinColors.accent
            font.pixelSize: 14
        }
    }
}
