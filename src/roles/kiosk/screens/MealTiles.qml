import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Kiosk

// The item sheet's size and meal questions as picture tiles, two to a row: regular or max portion (the max value
// follows the filling chosen so far) and no meal or chips and a drink. `mealGroup` is the meal group's index, or
// -1 for an item with a size group and no meal group. It keeps no state: it reads `sheet` (`ItemSheetState`) and
// hands taps to `screen.chooseTile(meal, max, answersSize, answersMeal)`; each tile passes on the other question's
// current answer.
Column {
    id: block

    property QtObject sheet: null
    property Item screen: null
    property int mealGroup: -1

    readonly property int revision: sheet ? sheet.revision : 0
    readonly property bool hasSize: (revision, sheet ? sheet.sizeGroup >= 0 : false)
    readonly property bool hasMeal: mealGroup >= 0
    readonly property bool mealChosen: (revision, sheet ? sheet.mealChosen(mealGroup) : false)
    readonly property bool maxChosen: (revision, sheet ? sheet.maxChosen : false)
    readonly property real tileWidth: (width - 40) / 2
    readonly property var maxValue: {
        revision
        if (!sheet || sheet.sizeGroup < 0) return ({})
        const g = sheet.group(sheet.sizeGroup)
        return g.values && g.values[sheet.maxValue] ? g.values[sheet.maxValue] : ({})
    }
    readonly property string what: (revision, sheet && sheet.maxWhat() !== "" ? sheet.maxWhat() : Strings.t("extra_meat"))
    readonly property string itemPicture: sheet ? sheet.picture : ""
    readonly property string mealShot: (revision, sheet ? sheet.shot(["+chips+drink", "chips+drink"]) : "")

    objectName: "sheetTiles"
    topPadding: 22
    spacing: 10

    function price(amount) { return screen ? screen.price(amount) : "" }
    function choose(meal, max, answersSize, answersMeal) {
        if (screen) screen.chooseTile(meal, max, answersSize, answersMeal)
    }

    // The size question.
    KioskHeading {
        objectName: "sheetSizeRow"
        visible: block.hasSize
        text: Strings.t("how_much_doner")
        size: 26
        maxWidth: block.width
    }
    Text {
        visible: block.hasSize
        text: Strings.t("max_second_portion")
        font.pixelSize: 17
        color: AppPalette.stone700
    }
    Row {
        visible: block.hasSize
        spacing: 12
        Tile {
            objectName: "sheetTileRegular"
            title: Strings.t("regular")
            chosen: block.sheet !== null && block.sheet.sizeAnswered && !block.maxChosen
            picture: block.maxValue.baseImage ? block.maxValue.baseImage : block.itemPicture
            pictureSize: 68
            onTapped: block.choose(block.mealChosen, false, true, false)
        }
        Tile {
            objectName: "sheetTileMax"
            title: Strings.t("max_size")
            chosen: block.sheet !== null && block.sheet.sizeAnswered && block.maxChosen
            picture: block.maxValue.ownImage ? block.maxValue.ownImage : block.itemPicture
            pictureSize: 104
            chip: Strings.t("max")
            priceLine: block.sheet ? Strings.fill("plus_price", { what: block.what,
                                                                  price: block.price(block.sheet.maxPrice()) }) : ""
            onTapped: block.choose(block.mealChosen, true, true, false)
        }
    }
    Item {
        visible: block.hasSize && block.hasMeal
        width: 1
        height: 8
    }

    // The meal question.
    KioskHeading {
        objectName: "sheetMealRow"
        visible: block.hasMeal
        text: Strings.t("make_it_a_meal_q")
        size: 26
        maxWidth: block.width
    }
    Text {
        visible: block.hasMeal
        text: Strings.t("add_chips_drink")
        font.pixelSize: 17
        color: AppPalette.stone700
    }
    Row {
        visible: block.hasMeal
        spacing: 12
        Tile {
            objectName: "sheetTileNoMeal"
            title: Strings.t("no_thanks").toUpperCase()
            spaced: true
            pictured: false
            chosen: block.sheet !== null && block.sheet.mealAnswered && !block.mealChosen
            onTapped: block.choose(false, block.maxChosen, false, true)
        }
        Tile {
            objectName: "sheetTileMeal"
            title: Strings.t("chips_and_drink")
            halves: true
            chosen: block.sheet !== null && block.sheet.mealAnswered && block.mealChosen
            picture: block.mealShot !== "" ? block.mealShot
                                           : (block.sheet ? block.sheet.shot(["fries (regular)", "fries", "chips"]) : "")
            secondPicture: block.mealShot !== "" ? block.mealShot
                                                 : (block.sheet ? block.sheet.shot(["bottomless", "fountain", "drink"]) : "")
            priceLine: "+ " + block.price(block.sheet ? block.sheet.mealPrice(block.mealGroup) : 0)
            onTapped: block.choose(true, block.maxChosen, false, true)
        }
    }

    component Tile: Rectangle {
        id: tile
        property string title: ""
        property bool chosen: false
        property string picture: ""
        property string secondPicture: ""
        property real pictureSize: 104
        property string chip: ""
        property string priceLine: ""
        property bool spaced: false
        // Whether the tile has a picture area, and whether it is two pictures side by side.
        property bool pictured: true
        property bool halves: false
        signal tapped()

        width: block.tileWidth
        height: 196
        radius: 16
        color: chosen ? AppPalette.orange50 : AppPalette.white
        border.width: chosen ? 3 : 1.5
        border.color: chosen ? AppColors.primary : AppPalette.kioskBeige

        Item {
            id: pictureArea
            width: parent.width
            height: 104
            Row {
                anchors.centerIn: parent
                spacing: 3
                Repeater {
                    // The meal tile's two halves zoom into one picture of chips and a drink: the chips around
                    // (-0.77, 0.76), the drink around (0.99, 1.0), with (-1, -1) the top-left corner.
                    // Without a picture (or while one fails to load) a pale box stands in its place.
                    model: !tile.pictured ? []
                           : tile.halves ? [{ src: tile.picture, zoom: 3, px: -0.77, py: 0.76 },
                                            { src: tile.secondPicture, zoom: 2.1, px: 0.99, py: 1.0 }]
                                         : [{ src: tile.picture, zoom: 1, px: 0, py: 0 }]
                    delegate: Rectangle {
                        id: half
                        required property var modelData
                        width: tile.halves ? (pictureArea.width - 40) / 2 : tile.pictureSize
                        height: tile.halves ? 92 : tile.pictureSize
                        radius: 10
                        color: AppPalette.stone100
                        clip: true
                        Image {
                            anchors.fill: parent
                            source: half.modelData.src !== "" ? Pictures.sizedImage(half.modelData.src, 600, 600) : ""
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                            visible: status === Image.Ready
                            transform: Scale {
                                origin.x: (half.modelData.px + 1) / 2 * half.width
                                origin.y: (half.modelData.py + 1) / 2 * half.height
                                xScale: half.modelData.zoom
                                yScale: half.modelData.zoom
                            }
                        }
                    }
                }
            }
            Rectangle {
                objectName: "sheetTileChip"
                visible: tile.chip !== ""
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 10
                width: chipText.implicitWidth + 16
                height: 26
                radius: 13
                color: AppPalette.nearBlack
                Text {
                    id: chipText
                    anchors.centerIn: parent
                    text: tile.chip
                    font.pixelSize: 14
                    font.weight: Font.Black
                    color: AppPalette.white
                }
            }
            Rectangle {
                objectName: "sheetTileCheck"
                x: 10
                y: 10
                width: 28
                height: 28
                radius: 14
                color: tile.chosen ? AppColors.primary : AppPalette.white
                border.width: 2
                border.color: tile.chosen ? AppColors.primary : AppPalette.stone400
                Text {
                    anchors.centerIn: parent
                    visible: tile.chosen
                    text: "✓"
                    font.pixelSize: 16
                    font.weight: Font.Black
                    color: AppTheme.labelOn(AppColors.primary)
                }
            }
        }
        Column {
            anchors.top: pictureArea.bottom
            anchors.topMargin: 8
            width: parent.width
            spacing: 4
            Text {
                objectName: "sheetTileTitle"
                width: parent.width - 20
                x: 10
                horizontalAlignment: Text.AlignHCenter
                text: tile.title
                font.pixelSize: tile.spaced ? 22 : 19
                font.letterSpacing: tile.spaced ? 3 : 0
                font.weight: Font.Black
                color: AppPalette.nearBlack
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Text {
                objectName: "sheetTilePrice"
                visible: tile.priceLine !== ""
                width: parent.width - 20
                x: 10
                horizontalAlignment: Text.AlignHCenter
                text: tile.priceLine
                font.pixelSize: 16
                font.weight: Font.Bold
                color: AppPalette.stone800
                elide: Text.ElideRight
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: tile.tapped()
        }
    }
}
