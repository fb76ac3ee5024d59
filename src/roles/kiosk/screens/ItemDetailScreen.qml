import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Kiosk

// The kiosk's item sheet: one menu item configured before it goes into the basket, or a basket line changed. The
// header's picture, the item's name, prices, energy and description, its option questions one at a time (open
// panels, summary cards, the size and meal tiles), and the quantity with the add button at the foot. It is pushed
// onto a StackView (see `ItemSheetOpener`) and pops itself on close or after adding.
//
//   ItemDetailScreen { kiosk: kioskState; item: menuItemMap; currency: "GBP" }            // a new line
//   ItemDetailScreen { kiosk: kioskState; item: menuItemMap; currency: "GBP"; line: basketLineMap }
//
// Of the kiosk it reads `dineMode` (take-away when its text says "takeaway"), `items` and `categories` (the menu's
// maps) and calls `add(item, quantity, chosen)` with chosen = [{optionName, value, price, none}] and, when a line is
// changed, `setQuantity(line.key, 0)` first. `item` is the item's menu map; `line` is {key, quantity, options}.
// `menu` is the opener's digest of the menu (`KioskSheetMenu`), so that opening a sheet reads only its own item;
// without one the sheet reads the kiosk's `items` and `categories` itself.
Rectangle {
    id: screen

    property QtObject kiosk: null
    property var item: ({})
    property string currency: "GBP"
    property var line: null
    // Where the added item's picture flies; the window's overlay when not given.
    property Item overlay: null
    property KioskSheetMenu menu: null

    readonly property alias sheet: sheetState
    readonly property string pictureKey: "kiosk.sheet.picture"
    readonly property real pinnedTop: 56 + (sheetState.askedCount >= 2 ? 46 : 0)
    property string notice: ""
    // The detail tab shown under the item's name; "" for none.
    property string shownTab: ""
    // A scroll into view is under way.
    readonly property bool scrolling: scroll.running

    signal added()

    objectName: "itemDetailScreen"
    color: AppPalette.kioskCream
    focus: true

    ScreenFocus {}

    // Reads the item's detail tabs (no menu needed for them).
    KioskBrowse {
        id: details
    }

    ItemSheetState {
        id: sheetState
        item: screen.item
        line: screen.line
        currency: screen.currency
        language: Strings.language
        eatIn: !(screen.kiosk && String(screen.kiosk.dineMode).toLowerCase().indexOf("takeaway") >= 0)
        menu: screen.menu ? screen.menu : ownMenu
    }

    // The menu's digest of a sheet opened without its opener's: read from the kiosk for this sheet alone.
    KioskSheetMenu {
        id: ownMenu
        items: !screen.menu && screen.kiosk && screen.kiosk.items ? screen.kiosk.items : []
        categories: !screen.menu && screen.kiosk && screen.kiosk.categories ? screen.kiosk.categories : []
    }

    function price(amount) { return Strings.price(screen.currency, amount) }

    // --- taps ----------------------------------------------------------------------------------------------------

    function toggle(i, v) { follow(sheetState.toggle(i, v)) }
    function noneAnswer(i) { follow(sheetState.noneAnswer(i)) }
    function chooseTile(meal, max, answersSize, answersMeal) {
        follow(sheetState.chooseTile(meal, max, answersSize, answersMeal))
    }
    function follow(r) {
        if (r.refusedAt > 0) {
            screen.notice = ""
            screen.notice = Strings.fill("up_to_n", { n: r.refusedAt })
            noticeTimer.restart()
        }
        if (r.scroll === "size") scrollTo("sheetSizeRow")
        else if (r.scroll === "meal") scrollTo("sheetMealRow")
        else if (r.scroll === "group") bringForward(r.group)
    }

    function missingLabel() {
        if (sheetState.missing === "size")
            return Strings.fill("choose_first", { group: Strings.t("how_much_doner") })
        if (sheetState.missing === "meal")
            return Strings.fill("choose_first", { group: Strings.t("make_it_a_meal_q") })
        if (sheetState.missing === "group")
            return Strings.fill("choose_first", { group: sheetState.group(sheetState.missingGroup).heading })
        return Strings.t("choose_required")
    }

    function goToMissing() {
        if (sheetState.missing === "size") scrollTo("sheetSizeRow")
        else if (sheetState.missing === "meal") scrollTo("sheetMealRow")
        else if (sheetState.missing === "group") {
            const g = sheetState.missingGroup
            sheetState.reopen(g)
            bringForward(g)
        }
    }

    function add() {
        const rect = sheetState.picture !== "" ? FlyToCart.rectOf(screen.pictureKey) : null
        const over = screen.overlay ? screen.overlay : (screen.Window.window ? screen.Window.window.contentItem : null)
        const picture = sheetState.picture
        if (screen.kiosk) {
            if (screen.line && screen.line.key !== undefined && typeof screen.kiosk.setQuantity === "function")
                screen.kiosk.setQuantity(screen.line.key, 0)
            if (typeof screen.kiosk.add === "function")
                screen.kiosk.add(screen.item, sheetState.qty, sheetState.selections())
        }
        screen.added()
        close()
        if (rect && over)
            FlyToCart.run(rect, picture, over)
    }

    function close() {
        if (screen.StackView.view && screen.StackView.view.currentItem === screen)
            screen.StackView.view.pop()
    }

    // --- scrolling -----------------------------------------------------------------------------------------------

    function find(item, name) {
        if (!item) return null
        if (item.objectName === name && item.visible) return item
        const kids = item.children || []
        for (let k = 0; k < kids.length; ++k) {
            const found = find(kids[k], name)
            if (found) return found
        }
        return null
    }
    function bringForward(i) { scrollTo("sheetGroup." + i) }
    // After the page is laid out again, the element of `key` comes into view; nothing when it is not on the page.
    function scrollTo(key) {
        Qt.callLater(function() {
            if (!screen.visible || !screen.Window.window) return
            // The column places a question just revealed only when the window next polishes it, after this: it is
            // placed now, so that the scroll goes to where the question is and not to the top.
            content.forceLayout()
            const el = find(content, key)
            if (el) rest(el)
        })
    }
    function rest(el) {
        const y = el.mapToItem(flick.contentItem, 0, 0).y
        let target
        if (el.height > 0.66 * flick.height)
            target = y - screen.pinnedTop - 12
        else
            target = y + el.height / 2 - flick.height / 2
        const most = Math.max(0, flick.contentHeight - flick.height)
        target = Math.max(0, Math.min(most, target))
        if (Math.abs(target - flick.contentY) < 1) return
        scroll.to = target
        scroll.restart()
    }

    NumberAnimation {
        id: scroll
        target: flick
        property: "contentY"
        duration: 320
        easing.type: Easing.OutCubic
    }

    Timer {
        id: noticeTimer
        interval: 2000
        onTriggered: screen.notice = ""
    }

    // --- the page ------------------------------------------------------------------------------------------------

    Flickable {
        id: flick
        objectName: "itemSheetScroll"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bottomBar.top
        contentWidth: width
        contentHeight: content.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: content
            width: flick.width

            // The header: the picture, fitted whole on the item's background, or the plain toolbar's height.
            Rectangle {
                id: header
                width: parent.width
                height: sheetState.picture !== ""
                        ? Math.max(240, Math.min(0.75 * screen.width, 0.4 * Math.max(screen.height, 600)))
                        : 56
                color: sheetState.picture !== "" ? sheetState.pictureBackground : AppColors.primary

                Image {
                    id: headerPicture
                    objectName: "itemSheetPicture"
                    anchors.fill: parent
                    anchors.topMargin: 56
                    visible: sheetState.picture !== ""
                    source: sheetState.picture !== "" ? Pictures.sizedImage(sheetState.picture, 720, 480) : ""
                    sourceSize.width: 720
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    Component.onCompleted: FlyToCart.carry(screen.pictureKey, headerPicture)
                    Component.onDestruction: FlyToCart.release(screen.pictureKey, headerPicture)
                }
            }

            Item {
                width: parent.width
                height: sheetState.askedCount >= 2 ? 46 : 0
            }

            // The item block.
            Column {
                x: 24
                width: parent.width - 48
                topPadding: 20
                spacing: 10

                Item {
                    width: parent.width
                    height: Math.max(nameText.height, closeButton.height)

                    Text {
                        id: nameText
                        objectName: "itemSheetName"
                        anchors.left: parent.left
                        anchors.right: closeButton.left
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: sheetState.itemName
                        font.pixelSize: 30
                        font.weight: Font.Black
                        color: AppPalette.nearBlack
                        wrapMode: Text.WordWrap
                    }
                    KioskButton {
                        id: closeButton
                        objectName: "itemSheetClose"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        outlined: true
                        backdrop: AppPalette.kioskCream
                        colour: AppPalette.nearBlack
                        minWidth: 120
                        minHeight: 52
                        textSize: 16
                        text: "✕  " + Strings.t("close")
                        onClicked: screen.close()
                    }
                }

                Row {
                    spacing: 14
                    Text {
                        objectName: "itemSheetWasPrice"
                        visible: sheetState.wasPrice > 0
                        text: screen.price(sheetState.wasPrice)
                        font.pixelSize: 20
                        font.strikeout: true
                        color: AppPalette.stone600
                    }
                    Text {
                        objectName: "itemSheetPrice"
                        text: screen.price(sheetState.basePrice)
                        font.pixelSize: 22
                        font.weight: Font.Bold
                        color: AppTheme.readable(AppColors.primary, AppPalette.kioskCream)
                    }
                    Text {
                        objectName: "itemSheetEnergy"
                        visible: text !== ""
                        text: sheetState.energy
                        font.pixelSize: 18
                        color: AppPalette.stone700
                    }
                }

                // The item's details (overview, ingredients, nutrition) under its name, one at a time.
                ProductTabButtons {
                    width: parent.width
                    spec: screen.item ? screen.item.spec : null
                    selected: screen.shownTab
                    browse: details
                    onSelect: key => screen.shownTab = key
                }
                ProductTabs {
                    width: parent.width
                    spec: screen.item ? screen.item.spec : null
                    selected: screen.shownTab
                    browse: details
                }

                Text {
                    objectName: "itemSheetDescription"
                    visible: text !== ""
                    width: parent.width
                    text: sheetState.description
                    font.pixelSize: 18
                    color: AppPalette.stone800
                    wrapMode: Text.WordWrap
                }
            }

            // The questions, in the order the rules give.
            Repeater {
                model: sheetState.sections
                delegate: Loader {
                    id: section
                    required property var modelData
                    readonly property Item page: screen
                    x: 24
                    width: content.width - 48
                    sourceComponent: modelData.kind === "tiles" ? tilesBlock
                                   : modelData.kind === "card" ? cardBlock : panelBlock
                    Component {
                        id: panelBlock
                        OptionPanel {
                            sheet: sheetState
                            screen: section.page
                            group: section.modelData.group
                        }
                    }
                    Component {
                        id: cardBlock
                        OptionCard {
                            sheet: sheetState
                            group: section.modelData.group
                        }
                    }
                    Component {
                        id: tilesBlock
                        MealTiles {
                            sheet: sheetState
                            screen: section.page
                            mealGroup: section.modelData.group
                        }
                    }
                }
            }

            Item {
                width: parent.width
                height: 110
            }
        }
    }

    // The pinned toolbar and progress strip.
    Rectangle {
        id: toolbar
        anchors.top: parent.top
        width: parent.width
        height: 56
        color: AppColors.primary
    }
    Rectangle {
        id: strip
        objectName: "itemSheetProgress"
        anchors.top: toolbar.bottom
        width: parent.width
        height: 46
        visible: sheetState.askedCount >= 2
        color: AppPalette.kioskCream

        Row {
            id: bars
            anchors.left: parent.left
            anchors.leftMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 48 - stepText.width - 16
            spacing: 6
            Repeater {
                model: sheetState.askedCount
                delegate: Rectangle {
                    required property int index
                    objectName: "itemSheetProgressBar"
                    width: (bars.width - (sheetState.askedCount - 1) * 6) / Math.max(1, sheetState.askedCount)
                    height: 7
                    radius: 3.5
                    color: index < sheetState.step ? AppColors.primary : AppPalette.kioskBeige
                }
            }
        }
        Text {
            id: stepText
            objectName: "itemSheetProgressText"
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            text: sheetState.step + " of " + sheetState.askedCount
            font.pixelSize: 16
            font.weight: Font.Bold
            color: AppPalette.nearBlack
        }
    }

    // The bottom bar: quantity and add.
    Rectangle {
        id: bottomBar
        anchors.bottom: parent.bottom
        width: parent.width
        height: 94
        color: AppPalette.white

        Rectangle {
            width: parent.width
            height: 1
            color: AppPalette.kioskBeige
        }

        Row {
            id: barRow
            anchors.fill: parent
            anchors.margins: 16
            spacing: 14

            StepButton {
                objectName: "itemSheetMinus"
                anchors.verticalCenter: parent.verticalCenter
                sign: "−"
                onTapped: sheetState.quantityDown()
            }
            Text {
                objectName: "itemSheetQty"
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                horizontalAlignment: Text.AlignHCenter
                text: Strings.num(sheetState.qty)
                font.pixelSize: 24
                font.weight: Font.Black
                color: AppPalette.nearBlack
            }
            StepButton {
                objectName: "itemSheetPlus"
                anchors.verticalCenter: parent.verticalCenter
                sign: "+"
                onTapped: sheetState.quantityUp()
            }
            KioskButton {
                id: addButton
                objectName: "itemSheetAdd"
                anchors.verticalCenter: parent.verticalCenter
                width: barRow.width - x
                minWidth: 0
                height: 62
                upper: false
                textSize: 20
                text: sheetState.valid ? Strings.fill("add_price", { price: screen.price(sheetState.unit * sheetState.qty) })
                                  : screen.missingLabel()
                onClicked: sheetState.valid ? screen.add() : screen.goToMissing()
            }
        }
    }

    // The "up to n" notice at the foot, on the primary colour.
    Rectangle {
        objectName: "itemSheetNotice"
        visible: screen.notice !== ""
        anchors.bottom: bottomBar.top
        anchors.bottomMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        width: noticeText.implicitWidth + 48
        height: 52
        radius: 12
        color: AppColors.primary
        Text {
            id: noticeText
            objectName: "itemSheetNoticeText"
            anchors.centerIn: parent
            text: screen.notice
            font.pixelSize: 18
            font.weight: Font.Bold
            color: AppTheme.labelOn(AppColors.primary)
        }
    }

    component StepButton: Item {
        id: stepButton
        property string sign: ""
        signal tapped()
        width: 48
        height: 48
        Rectangle {
            anchors.centerIn: parent
            width: 44
            height: 44
            radius: 22
            color: AppPalette.white
            border.width: 2
            border.color: AppPalette.stone700
            Text {
                anchors.centerIn: parent
                text: stepButton.sign
                font.pixelSize: 26
                font.weight: Font.Black
                color: AppPalette.nearBlack
            }
        }
        MouseArea {
            anchors.fill: parent
            onClicked: stepButton.tapped()
        }
    }
}
