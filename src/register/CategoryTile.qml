import QtQuick
import Tavrin.Core

// A tile of the category browser: Favorites in the primary colour with a star; a category or a home-tile product
// over its picture with its label on a dark band, or without a picture on its pastel colour with its label fitted
// to the tile in dark brown.
Item {
    id: tile

    required property QtObject register
    required property var entry

    readonly property bool favorites: entry.kind === "favorites"
    readonly property bool pictured: !favorites && entry.image !== ""
    readonly property real available: width - 12

    Rectangle {
        anchors.fill: parent
        radius: 12
        clip: true
        color: tile.favorites ? AppColors.primary : tile.pictured ? AppPalette.blueGrey50 : tile.entry.colour

        Image {
            id: picture
            anchors.fill: parent
            visible: tile.pictured && status === Image.Ready
            source: tile.pictured ? Pictures.sizedImage(tile.entry.image, 300) : ""
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }

        Text {
            visible: tile.favorites
            anchors.centerIn: parent
            text: "★"
            color: AppTheme.labelOn(AppColors.primary)
            font.pixelSize: 40 * AppTheme.textFactor
        }

        // The label on a band: Favorites and pictured tiles.
        Rectangle {
            visible: tile.favorites || tile.pictured
            anchors.bottom: parent.bottom
            width: parent.width
            height: bandText.implicitHeight + 10
            color: tile.favorites ? Qt.rgba(0, 0, 0, 0.12) : Qt.rgba(0, 0, 0, 0.54)
            Text {
                id: bandText
                anchors.centerIn: parent
                width: parent.width - 10
                horizontalAlignment: Text.AlignHCenter
                text: tile.entry.label
                color: tile.favorites ? AppTheme.labelOn(AppColors.primary) : AppPalette.white
                font.pixelSize: 14 * AppTheme.textFactor
                font.weight: Font.Bold
                maximumLineCount: 2
                wrapMode: Text.WordWrap
                elide: Text.ElideRight
            }
        }

        // The label alone, fitted to the tile.
        Text {
            id: plain
            visible: !tile.favorites && !tile.pictured
            anchors.centerIn: parent
            width: tile.available
            horizontalAlignment: Text.AlignHCenter
            text: tile.entry.label
            color: AppPalette.darkBrown
            font.weight: Font.Black
            font.pixelSize: tile.register.categoryLabelSize(tile.entry.label, tile.available)
            lineHeight: 1.12
            maximumLineCount: 3
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: !tile.entry.draggable
        onClicked: tile.register.tapCategoryTile(tile.entry.kind, tile.entry.id)
    }
}
