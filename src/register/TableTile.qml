import QtQuick
import Tavrin.Core

// A table of the "Which table?" sheet: its number and name and, when it has an open tab, what the tab owes and how
// long it has been open, framed in the sheet's blue. (The floor plan's own tile takes its place once it is built.)
Rectangle {
    id: tile

    property var entry: ({})

    signal tapped()

    radius: 12
    color: entry.tabId ? AppPalette.blue900 : AppTheme.darkControl
    border.width: 2
    border.color: AppPalette.blue600

    Column {
        anchors.centerIn: parent
        width: parent.width - 12
        spacing: 2
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: tile.entry.number || ""
            color: AppPalette.white
            font.pixelSize: 22 * AppTheme.textFactor
            font.weight: Font.Black
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: tile.entry.name || ""
            color: AppPalette.gray200
            font.pixelSize: 13 * AppTheme.textFactor
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            visible: (tile.entry.due || "") !== ""
            horizontalAlignment: Text.AlignHCenter
            text: (tile.entry.due || "") + ((tile.entry.age || "") !== "" ? " · " + tile.entry.age : "")
            color: AppPalette.gray200
            font.pixelSize: 12 * AppTheme.textFactor
            elide: Text.ElideRight
        }
    }
    MouseArea { anchors.fill: parent; onClicked: tile.tapped() }
}
