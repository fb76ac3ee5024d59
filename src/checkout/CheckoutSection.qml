import QtQuick
import Tavrin.Core

// The frame every card of the checkout shares: a rounded card, the title in small spaced capitals, then the
// given elements stretched to the card's width.
Rectangle {
    id: section

    property string title: ""
    default property alias content: column.data

    implicitHeight: column.implicitHeight + 24 + 12 + heading.implicitHeight
    radius: 14
    color: AppTheme.darkSurface
    border.width: 1
    border.color: AppTheme.darkLine

    Text {
        id: heading
        x: 16
        y: 14
        text: section.title.toUpperCase()
        color: AppTheme.darkTextMuted
        font.pixelSize: 13
        font.weight: Font.Bold
        font.letterSpacing: 1.2
    }

    Column {
        id: column
        x: 16
        y: heading.y + heading.implicitHeight + 12
        width: section.width - 32
        spacing: 10
    }
}
