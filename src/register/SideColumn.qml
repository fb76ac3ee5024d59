import QtQuick
import Tavrin.Core

// The side shortcuts of the wide layout, 116 px: Favorites, the Foods and Drinks tiles of a grouped menu, and the
// categories placed "side". A long press on any tile opens the till layout.
Item {
    id: column

    required property QtObject register
    readonly property QtObject reg: register

    objectName: "register.sideColumn"
    width: 116

    Customisable {
        partId: "sales.sideColumn"
        label: "Side shortcuts"
        anchors.fill: parent

        Rectangle {
            width: column.width
            height: column.height
            color: AppTheme.darkSurface
            Rectangle { width: 1; height: parent.height; color: AppTheme.darkLine }

            Flickable {
                anchors.fill: parent
                anchors.leftMargin: 1
                contentHeight: tiles.height + 16
                clip: true
                Column {
                    id: tiles
                    x: 8
                    y: 8
                    spacing: 8
                    SideTile {
                        label: "FAVORITES"
                        glyph: "★"
                        selected: column.reg.picker.favoritesPage
                        onTapped: column.reg.togglePage("__favorites__")
                        onHeld: column.reg.editLayout()
                    }
                    SideTile {
                        visible: column.reg.picker.grouped
                        label: "FOODS"
                        glyph: "◉"
                        selected: column.reg.picker.group === "food"
                        onTapped: column.reg.pickGroup("food")
                        onHeld: column.reg.editLayout()
                    }
                    SideTile {
                        visible: column.reg.picker.grouped
                        label: "DRINKS"
                        glyph: "☕"
                        selected: column.reg.picker.group === "drink"
                        onTapped: column.reg.pickGroup("drink")
                        onHeld: column.reg.editLayout()
                    }
                    Repeater {
                        model: column.reg.picker.sideSlots
                        delegate: SideTile {
                            required property var modelData
                            label: modelData.label
                            glyph: "▶"
                            selected: modelData.selected
                            onTapped: column.reg.togglePage(modelData.id)
                            onHeld: column.reg.editLayout()
                        }
                    }
                }
            }
        }
    }
}
