import QtQuick
import Tavrin.Core

// A card of the settings: a raised panel with rounded corners and a thin border that stacks its children in a
// column (rows, entries, switches, choices). Cards stand in a column of their own, a gap apart.
Rectangle {
    id: card

    default property alias content: column.data

    width: parent ? parent.width : 480
    height: column.implicitHeight
    radius: 14
    color: AppTheme.darkSurface
    border.width: 1
    border.color: AppTheme.darkLine
    clip: true

    Column {
        id: column
        width: card.width
    }
}
