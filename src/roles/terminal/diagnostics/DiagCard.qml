import QtQuick
import Tavrin.Core

// A raised panel with rounded corners and a thin border that stacks its children in a column.
Rectangle {
    id: card

    default property alias content: column.data
    property alias spacing: column.spacing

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
