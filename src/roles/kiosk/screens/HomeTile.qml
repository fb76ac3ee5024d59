import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Kiosk

// A category's large picture tile on the order screen's home view: the picture ("tileImage", else "image") across
// the top, 520 pixels wide, a cream panel with the restaurant sign while it loads or when it fails; under it the
// title ("tileLabel", else the stored name, in capitals, serif, one line) and the caption "MADE TO ORDER" or the
// from-price in capitals. The ground is the category's "tileColour" (else the kiosk's cream); a dark ground gets a
// gold border, a light title and a gold caption. The whole tile is one tap.
//
//   HomeTile { category: map; fromPrice: 4.5 (or null); currency: "GBP"; browse: theBrowse; onTapped: … }
Button {
    id: tile

    property var category: ({})
    property var fromPrice: null
    property string currency: "GBP"
    property KioskBrowse browse: null

    signal tapped()

    readonly property string address: category && category.tileImage ? String(category.tileImage)
                                    : category && category.image ? String(category.image) : ""
    readonly property color ground: browse ? browse.tileGround(category && category.tileColour ? String(category.tileColour) : "")
                                           : AppPalette.kioskCream
    readonly property bool dark: browse ? browse.tileDark(ground) : false
    readonly property string title: String(category && category.tileLabel ? category.tileLabel
                                           : category && category.name ? category.name : "").toUpperCase()
    readonly property string caption: {
        Strings.language
        if (fromPrice === null || fromPrice === undefined)
            return "MADE TO ORDER"
        return Strings.fill("from_price", { price: Strings.price(currency, fromPrice) }).toUpperCase()
    }

    objectName: "homeTile." + (category && category._id !== undefined ? category._id : "")
    focusPolicy: Qt.NoFocus
    padding: 0
    onClicked: tapped()

    background: Rectangle {
        radius: 20
        color: tile.ground
        border.color: tile.dark ? AppPalette.kioskGold : AppPalette.kioskBeige
        border.width: 2
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: AppPalette.black13
            visible: tile.down
        }
    }

    contentItem: Item {
        KioskPicture {
            id: picture
            x: 2
            y: 2
            width: parent.width - 4
            height: parent.height - texts.height - 18
            radius: 18
            color: AppPalette.kioskCream
            source: tile.address
            requestWidth: 520
            signOnFail: true
        }
        Column {
            id: texts
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 12
            x: 14
            width: parent.width - 28
            spacing: 4
            Text {
                objectName: "homeTileTitle"
                width: parent.width
                text: tile.title
                font.family: "serif"
                font.pixelSize: 30
                font.letterSpacing: 3
                color: tile.dark ? AppPalette.white : AppPalette.nearBlack
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 18
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                objectName: "homeTileCaption"
                width: parent.width
                text: tile.caption
                font.pixelSize: 14
                font.bold: true
                font.letterSpacing: 1.5
                color: tile.dark ? AppTheme.readable(AppPalette.kioskGold, tile.ground)
                                 : AppTheme.readable(AppPalette.kioskDarkGold, tile.ground)
                elide: Text.ElideRight
            }
        }
    }
}
