import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Kiosk

// One tile of the kiosk's item grids (category pages, the vegan page, search results): the item's picture with its
// badges (the avoided allergens it holds, its reduction, takeaway only), its name on at most two lines, the price
// (the was price struck through before it when reduced by 5 % or more), its energy and a round sign, a tick on
// green for 900 ms after a quick add, else a plus. The whole card is one tap: a takeaway-only item while eating in
// only says so; an unflagged item without questions goes into the basket at once and its picture flies to the
// basket; anything else asks for the item sheet (`openSheet(item)`).
//
// What it needs: `item` (a menu item's map), `currency`, `browse` (the order screen's `KioskBrowse`), and of the
// kiosk's state (`kiosk`): `dineMode` ("eatIn" or "takeaway") and `add(item, quantity, options)`.
Button {
    id: card

    property var item: ({})
    property string currency: "GBP"
    property QtObject kiosk: null
    property KioskBrowse browse: null
    property int addedMs: 900

    signal openSheet(var item)

    readonly property var info: browse ? (browse.revision < 0 ? null : browse.card(item)) : ({})
    readonly property string itemId: item && item._id !== undefined ? String(item._id) : ""
    readonly property string name: browse ? (Strings.language && browse.localised(item, Strings.language, "name")) : ""
    readonly property bool flagged: info.flagged === true
    readonly property bool justAdded: added.active
    readonly property string pictureKey: "kiosk.card." + uid
    readonly property string uid: Math.random().toString(36).slice(2)
    readonly property alias addedTimer: added

    objectName: "kioskItemCard." + itemId
    focusPolicy: Qt.NoFocus
    padding: 0
    Accessible.name: name

    onItemIdChanged: added.stop()

    function tap() {
        if (info.takeawayOnly === true && kiosk && kiosk.dineMode === "eatIn") {
            takeawayNotice.open()
            return
        }
        if (info.tap === "add")
            quickAdd()
        else
            openSheet(item)
    }

    function quickAdd() {
        if (kiosk && typeof kiosk.add === "function")
            kiosk.add(item, 1, [])
        const overlay = card.Overlay.overlay
        const image = info.image ? Pictures.sizedImage(info.image, 400) : ""
        if (overlay && image !== "")
            FlyToCart.run(FlyToCart.rectOf(pictureKey), image, overlay)
        added.restart()
    }

    onClicked: tap()

    Component.onCompleted: FlyToCart.carry(pictureKey, picture)
    Component.onDestruction: {
        added.stop()
        FlyToCart.release(pictureKey, picture)
    }

    KioskDeadline {
        id: added
        objectName: "cardAdded"
        intervalMs: card.addedMs
    }

    Notice {
        id: takeawayNotice
        KioskGlass.fitted: true
        objectName: "takeawayOnlyNotice"
        text: Strings.language && Strings.fill("is_takeaway_only", { item: card.name })
    }

    background: Rectangle {
        radius: 18
        color: card.down ? AppPalette.kioskCream : AppPalette.white
        border.color: card.flagged ? AppPalette.red700 : AppPalette.kioskBeige
        border.width: card.flagged ? 2.5 : 1
    }

    contentItem: Item {
        KioskPicture {
            id: picture
            objectName: "cardPicture"
            x: 1
            y: 1
            width: parent.width - 2
            height: Math.round(parent.height * 0.54)
            radius: 17
            source: card.info.image || ""
            requestWidth: 400

            Column {
                visible: card.flagged
                x: 8
                y: 8
                spacing: 4
                Rectangle {
                    objectName: "cardAllergenLabel"
                    width: allergenRow.implicitWidth + 12
                    height: 24
                    radius: 6
                    color: AppPalette.red700
                    Row {
                        id: allergenRow
                        anchors.centerIn: parent
                        spacing: 4
                        Text {
                            text: "⚠"
                            color: AppPalette.white
                            font.pixelSize: 13
                        }
                        Text {
                            text: Strings.language && Strings.t("allergen_caps")
                            color: AppPalette.white
                            font.pixelSize: 12
                            font.weight: Font.Black
                        }
                    }
                }
                Flow {
                    objectName: "cardAllergenIcons"
                    width: Math.min(150, picture.width - 16)
                    spacing: 3
                    Accessible.name: "Contains " + (card.info.allergens || []).join(", ")
                    Repeater {
                        model: card.info.allergens || []
                        delegate: Rectangle {
                            required property string modelData
                            width: 22
                            height: 22
                            radius: 11
                            color: AppPalette.red700
                            Text {
                                anchors.centerIn: parent
                                text: modelData.slice(0, 2)
                                color: AppPalette.white
                                font.pixelSize: 10
                                font.bold: true
                            }
                        }
                    }
                }
            }

            Rectangle {
                objectName: "cardTakeawayOnly"
                visible: card.info.takeawayOnly === true
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 8
                width: takeawayRow.implicitWidth + 12
                height: 24
                radius: 6
                color: AppPalette.nearBlack
                Row {
                    id: takeawayRow
                    anchors.centerIn: parent
                    spacing: 4
                    KioskSymbol {
                        name: "bag"
                        size: 14
                        colour: AppPalette.white
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        text: Strings.language && Strings.t("takeaway_only")
                        color: AppPalette.white
                        font.pixelSize: 11
                        font.bold: true
                    }
                }
            }

            Rectangle {
                objectName: "cardBadge"
                visible: (card.info.badge || 0) > 0
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                anchors.margins: 8
                width: badgeText.implicitWidth + 14
                height: 26
                radius: 13
                color: AppPalette.red700
                Text {
                    id: badgeText
                    objectName: "cardBadgeText"
                    anchors.centerIn: parent
                    text: (card.info.badge || 0) + "% OFF"
                    color: AppPalette.white
                    font.pixelSize: 13
                    font.weight: Font.Black
                }
            }
        }

        Column {
            anchors.top: picture.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 10
            anchors.topMargin: 8
            spacing: 4

            Text {
                objectName: "cardName"
                width: parent.width
                text: card.name
                font.pixelSize: 15
                font.bold: true
                color: AppPalette.nearBlack
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }

            Item {
                width: parent.width
                height: sign.height

                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    Text {
                        objectName: "cardWasPrice"
                        visible: card.info.wasPrice !== undefined && card.info.wasPrice !== null
                        text: visible ? (Strings.language && Strings.price(card.currency, card.info.wasPrice)) : ""
                        font.pixelSize: 13
                        font.strikeout: true
                        color: AppPalette.gray600
                        anchors.baseline: price.baseline
                    }
                    Text {
                        id: price
                        objectName: "cardPrice"
                        text: Strings.language && Strings.price(card.currency, card.info.price || 0)
                        font.pixelSize: 17
                        font.weight: Font.Black
                        color: AppPalette.nearBlack
                    }
                }

                Rectangle {
                    id: sign
                    objectName: card.justAdded ? "cardSignAdded" : "cardSignPlus"
                    anchors.right: parent.right
                    width: 34
                    height: 34
                    radius: 17
                    color: card.justAdded ? AppPalette.green700 : AppColors.accent
                    Text {
                        anchors.centerIn: parent
                        text: card.justAdded ? "✓" : "+"
                        font.pixelSize: 20
                        font.bold: true
                        color: AppTheme.labelOn(sign.color)
                    }
                }
            }

            Text {
                objectName: "cardEnergy"
                visible: text !== ""
                width: parent.width
                text: card.info.energy || ""
                font.pixelSize: 12
                color: AppPalette.gray600
                elide: Text.ElideRight
            }
        }
    }
}
