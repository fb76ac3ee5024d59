import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Core
import Tavrin.Kiosk
import "elements.js" as E

// The kiosk's order screen at its portrait size (820 x 1460) over a stand-in of the kiosk's state, its timers
// moved on the test clock: the dining choice pushes it; the rail with a parent folding out (and staying out while
// a child is chosen), the vegan page at its end, category and subcategory pages; the item card's quick add (the
// basket's add, a flight, the tick for 900 ms after the last add), an item with questions or an avoided allergen
// asking for the item sheet, a takeaway-only item while eating in only telling so, the badge and energy; the basket
// bar's count, total, checkout and start again (asked first); search on the kiosk keyboard from a category page in
// one tap; the home tiles and the build-your-own link; the item details' tabs; the idle question after 90 s (not
// while a pay screen is open) and starting again 20 s later. Each page is in the look check with its picture in
// build/screenshots/, also in Arabic and at 1080 x 1920.
Item {
    id: scene
    width: 820
    height: 1460

    readonly property string picture: Qt.resolvedUrl("../solin_screens/pictures/ready-signed-in.png")

    function menuItem(id, name, category, price, extra) {
        const item = { _id: id, name: name, categoryId: category, price: price, takeawayPrice: price }
        for (const key in (extra || {}))
            item[key] = extra[key]
        return item
    }

    QtObject {
        id: fake
        property var items: []
        property var categories: []
        property var avoidAllergens: []
        property string dineMode: "takeaway"
        property string currency: "GBP"
        property int cartCount: 0
        property double cartTotal: 0
        property string whoLabel: ""
        property string loyaltyCardName: "Coffee Card"
        property int payScreensOpen: 0
        property var added: []
        property int cleared: 0
        function add(item, quantity, options) {
            added = added.concat([{ id: item._id, quantity: quantity, options: options }])
            cartCount += quantity
            cartTotal += item.price * quantity
        }
        function clearCart() {
            cleared++
            cartCount = 0
            cartTotal = 0
        }
        function toggleAllergen(name) { avoidAllergens = KioskScreens.toggledAllergen(avoidAllergens, name) }
        function setDineMode(mode) { dineMode = mode }
    }

    QtObject {
        id: sheetsFake
        property var asked: []
        function showItemSheet(item, currency) { asked = asked.concat(["item:" + item._id + ":" + currency]) }
        function showCardSheet() { asked = asked.concat(["card"]) }
    }

    readonly property var menuCategories: [
        { _id: "burgers", name: "Burgers", description: "Flame grilled", image: picture, kioskHome: true,
          tileColour: "#111111", tileItemId: "byo" },
        { _id: "drinks", name: "Drinks", translations: { ar: { name: "مشروبات" } }, kioskHome: true },
        { _id: "hot", name: "Hot drinks", parent: "drinks", translations: { ar: { name: "ساخنة" } } },
        { _id: "cold", name: "Cold drinks", parent: "drinks" },
        { _id: "sides", name: "Sides", tileLabel: "On the side", tileColour: "F5E6C8", kioskHome: true },
        { _id: "empty", name: "Nothing here" }
    ]
    readonly property var menuItems: [
        menuItem("steak", "Steak burger", "burgers", 9.5, { wasPrice: 10, image: picture, calories: 640 }),
        menuItem("cheese", "Cheese burger", "burgers", 8, { ingredients: ["Cheddar cheese"],
                                                           spec: { nutrition: { kcal: 512.5 } } }),
        menuItem("deal", "Deal burger", "burgers", 4.75, { wasPrice: 5, takeawayOnly: true }),
        menuItem("byo", "Your own burger", "burgers", 7,
                 { options: [{ name: "Bun", values: [{ value: "White" }, { value: "Brown" }] }] }),
        menuItem("tea", "Green tea", "hot", 2.5, { vegan: true, image: picture }),
        menuItem("latte", "Latte", "hot", 3, { spec: { nutrition: { kj: 1046, kcal: 250.4 } } }),
        menuItem("cola", "Cola", "cold", 2, { vegan: true }),
        menuItem("fries", "Fries", "sides", 3, { vegan: true, allergenNames: ["Gluten"] })
    ]

    Component {
        id: orderComponent
        OrderScreen {
            sheets: sheetsFake
            idleMs: 90000
            answerMs: 20000
        }
    }
    Component {
        id: diningComponent
        DiningScreen {
            orderPage: orderComponent
        }
    }

    Item {
        id: glass
        width: 820 * scale
        height: scene.height
        property real scale: 1

        StackView {
            id: stack
            width: 820
            height: glass.height / glass.scale
            scale: glass.scale
            transformOrigin: Item.TopLeft
            initialItem: Rectangle {
                objectName: "firstPage"
                color: AppPalette.kioskNight
            }
        }
    }

    SignalSpy {
        id: sheetAsked
        signalName: "itemSheetAsked"
    }

    TestCase {
        id: test
        name: "KioskOrder"
        when: windowShown

        function win() { return scene.Window.window.contentItem }
        function item(name) { return E.findShown(win(), name) }
        function child(name) {
            let found = null
            tryVerify(function() { found = item(name); return found !== null }, 5000, name)
            return found
        }
        function look(name) {
            tryCompare(stack, "busy", false)
            tryVerify(function() { return !E.polishing(test, scene) })
            const faults = Look.faults(scene, name)
            compare(faults.length, 0, name + ":\n    " + faults.join("\n    "))
        }
        function onGlass(w, h) {
            const window = scene.Window.window
            window.width = w
            window.height = h
            scene.width = w
            scene.height = h
            glass.scale = w / 820
            tryCompare(window, "width", w)
            tryVerify(function() { return !E.polishing(test, scene) })
        }
        // A tap once the screen's layout has settled (entries that just folded out have their places).
        function tap(name) {
            const target = child(name)
            tryVerify(function() { return !E.polishing(test, scene) })
            mouseClick(target)
        }
        function after(ms, deadline) {
            TestClock.advance(ms)
            deadline.check()
        }
        function order() { return stack.currentItem }
        // The order screen pushed by the dining choice, as a customer reaches it.
        function open() {
            stack.push(diningComponent, { kiosk: fake })
            tryCompare(stack, "busy", false)
            mouseClick(child("doorTakeaway"))
            tryCompare(stack, "depth", 3)
            tryCompare(stack, "busy", false)
            compare(order().objectName, "orderScreen")
            sheetAsked.target = order()
            return order()
        }
        function init() {
            if (stack.depth > 1)
                stack.pop(null)
            tryCompare(stack, "busy", false)
            glass.scale = 1
            Strings.language = "en"
            fake.items = scene.menuItems
            fake.categories = scene.menuCategories
            fake.avoidAllergens = []
            fake.dineMode = "takeaway"
            fake.cartCount = 0
            fake.cartTotal = 0
            fake.whoLabel = ""
            fake.payScreensOpen = 0
            fake.added = []
            fake.cleared = 0
            sheetsFake.asked = []
            sheetAsked.clear()
        }
        function cleanupTestCase() { Strings.language = "en" }

        function test_1_homeViewTilesAndRail() {
            const screen = open()
            compare(fake.dineMode, "takeaway")
            compare(screen.selected, "")
            // Shown: the selling categories, "drinks" as a parent of a selling child, the vegan page last.
            compare(screen.browse.top.map(c => c._id), ["burgers", "drinks", "sides", "__vegan"])
            verify(item("railEntry.empty") === null)
            verify(child("railHome").chosen)
            compare(child("railLoyaltyLabel").text, "Log In / Rewards")
            compare(child("orderSearchLabel").text, "Search")
            // Tiles: the flagged categories with their from-prices; the dark tile and the tile label.
            compare(child("homeTile.burgers").caption, "FROM £4.75")
            verify(child("homeTile.burgers").dark)
            compare(child("homeTile.sides").title, "ON THE SIDE")
            verify(!child("homeTile.sides").dark)
            compare(child("homeTile.drinks").caption, "MADE TO ORDER")
            // The build-your-own link opens the item sheet for its item.
            mouseClick(child("homeLink.burgers"))
            compare(sheetsFake.asked, ["item:byo:GBP"])
            compare(sheetAsked.count, 1)
            compare(child("basketNothingChosen").text, "NOTHING CHOSEN YET")
            look("kiosk-order-home")
            Strings.language = "ar"
            compare(child("railEntry.drinks.label").text, "مشروبات")
            look("kiosk-order-home-ar")
            Strings.language = "en"
            onGlass(1080, 1920)
            look("kiosk-order-home-1080x1920")
            onGlass(820, 1460)
            // A tile picks its category.
            mouseClick(child("homeTile.sides"))
            compare(screen.selected, "sides")
        }

        function test_2_railFoldsParentsAndPagesFollow() {
            const screen = open()
            verify(item("railEntry.hot") === null)
            tap("railEntry.drinks")
            // Folded out: the children with their stored names; a parent page only through its child rows.
            tap("railEntry.hot")
            compare(screen.selected, "hot")
            compare(screen.page.kind, "category")
            compare(E.texts(win(), "kioskHeadingText")[0], "HOT DRINKS")
            // Tapping the parent while its child is chosen leaves it folded out.
            tap("railEntry.drinks")
            verify(child("railEntry.hot") !== null)
            Strings.language = "ar"
            compare(child("railEntry.hot.label").text, "HOT DRINKS")
            look("kiosk-order-category-ar")
            Strings.language = "en"
            // Picking elsewhere: opened by a tap? No (the tap closed it while its child held it open), so it folds in.
            tap("railEntry.burgers")
            tryVerify(function() { return item("railEntry.hot") === null })
            // The subcategory page through the selection: children as rows with their counts.
            screen.pick("drinks")
            compare(screen.page.kind, "subcategory")
            compare(child("subcategoryRow.hot").modelData.count, 2)
            compare(E.texts(win(), "subcategoryCount")[0], "2 to choose from")
            look("kiosk-order-subcategory")
            mouseClick(child("subcategoryRow.cold"))
            compare(screen.selected, "cold")
            // The vegan page, a plain entry at the end.
            tap("railEntry.__vegan")
            compare(screen.page.items.map(i => i._id), ["tea", "cola", "fries"])
            fake.avoidAllergens = ["Gluten"]
            compare(screen.page.items.map(i => i._id), ["tea", "cola", "fries"])
            fake.avoidAllergens = ["Milk"]
            screen.pick("burgers")
            compare(screen.page.items.map(i => i._id), ["steak", "deal", "byo", "cheese"])
            compare(child("kioskItemCard.cheese").flagged, true)
            look("kiosk-order-category-flagged")
            onGlass(1080, 1920)
            look("kiosk-order-category-1080x1920")
            onGlass(820, 1460)
            // A category no longer on the menu gives the home view.
            fake.items = scene.menuItems.filter(i => i.categoryId !== "burgers")
            compare(screen.page.kind, "home")
            child("kioskHomeView")
        }

        function test_3_cardsAddAtOnceOrAskForTheSheet() {
            const screen = open()
            screen.pick("burgers")
            const steak = child("kioskItemCard.steak")
            compare(E.texts(steak, "cardBadgeText")[0], "5% OFF")
            compare(E.texts(steak, "cardEnergy")[0], "640 kcal")
            compare(E.texts(child("kioskItemCard.cheese"), "cardEnergy")[0], "513 kcal")
            // 4.75 against 5.00 is 5 %: a badge; the struck was price stands before the price.
            compare(E.texts(child("kioskItemCard.deal"), "cardBadgeText")[0], "5% OFF")
            verify(E.findShown(child("kioskItemCard.deal"), "cardWasPrice") !== null)
            // Quick add: the basket's add with nothing chosen, a flight, the tick.
            tryVerify(function() { return !E.polishing(test, scene) })
            mouseClick(steak)
            compare(fake.added, [{ id: "steak", quantity: 1, options: [] }])
            verify(FlyToCart.inFlight > 0)
            verify(steak.justAdded)
            verify(E.findShown(steak, "cardSignAdded") !== null)
            // The look is taken once the flight has landed: a picture on its way passes over the cards' names.
            tryCompare(FlyToCart, "inFlight", 0)
            look("kiosk-order-basket")
            // A second add 600 ms later keeps the tick until 900 ms after it.
            after(600, steak.addedTimer)
            mouseClick(steak)
            after(600, steak.addedTimer)
            verify(steak.justAdded)
            after(300, steak.addedTimer)
            verify(!steak.justAdded)
            compare(child("basketCount").text, "2 ITEMS")
            compare(child("basketTotal").text, Strings.price("GBP", 19))
            tryCompare(FlyToCart, "inFlight", 0, 5000)
            // An item with questions asks for the sheet. Its card shows the same plus as every other (the sign is no
            // control of its own, the whole card is the one tap), and the tap adds nothing, flies nothing and
            // shows no tick: the sheet's add does that.
            const byo = child("kioskItemCard.byo")
            verify(E.findShown(byo, "cardSignPlus") !== null)
            mouseClick(byo)
            compare(sheetsFake.asked, ["item:byo:GBP"])
            compare(fake.added.length, 2)
            compare(FlyToCart.inFlight, 0)
            verify(!byo.justAdded)
            verify(E.findShown(byo, "cardSignPlus") !== null)
            // So does an item holding an avoided allergen, though it has no questions.
            fake.avoidAllergens = ["Milk"]
            mouseClick(child("kioskItemCard.cheese"))
            compare(sheetsFake.asked, ["item:byo:GBP", "item:cheese:GBP"])
            compare(fake.added.length, 2)
            // A takeaway-only item while eating in only says so.
            fake.dineMode = "eatIn"
            mouseClick(child("kioskItemCard.deal"))
            compare(fake.added.length, 2)
            compare(child("noticeText").text, "Deal burger is takeaway only")
        }

        function test_4_basketBarCheckoutAndStartAgain() {
            const screen = open()
            fake.cartCount = 1
            fake.cartTotal = 4.5
            compare(child("basketCount").text, "1 ITEM")
            fake.whoLabel = "Sam"
            compare(child("basketLoyalty.label").text, "SAM")
            compare(child("railLoyaltyLabel").text, "Sam")
            mouseClick(child("basketLoyalty"))
            compare(sheetsFake.asked, ["card"])
            look("kiosk-order-basket-bar")
            mouseClick(child("basketViewOrder"))
            tryCompare(stack, "depth", 4)
            tryCompare(stack, "busy", false)
            compare(stack.currentItem.objectName, "kioskCheckout")
            stack.pop()
            tryCompare(stack, "busy", false)
            // Start again asks; keep choosing changes nothing.
            mouseClick(child("basketStartAgain"))
            const ask = screen.basketBar.startAgainQuestion
            tryCompare(ask, "opened", true)
            compare(child("kioskAskTitle").text, "Start again?")
            look("kiosk-order-start-again")
            mouseClick(child("kioskAskNo"))
            tryCompare(ask, "visible", false)
            // A tap beside it closes it too, changing nothing.
            mouseClick(child("basketStartAgain"))
            tryCompare(ask, "opened", true)
            mouseClick(scene, 10, 10)
            tryCompare(ask, "visible", false)
            compare(fake.cleared, 1, "only the dining choice emptied the basket")
            compare(fake.cartCount, 1)
            mouseClick(child("basketStartAgain"))
            tryCompare(ask, "opened", true)
            mouseClick(child("kioskAskYes"))
            tryCompare(stack, "depth", 1)
            compare(fake.cleared, 2)
        }

        function test_5_searchOnTheKioskKeyboard() {
            const screen = open()
            screen.pick("burgers")
            // One tap from a category page: the home view with its keyboard open.
            mouseClick(child("orderSearch"))
            compare(screen.selected, "")
            tryCompare(screen, "openSearch", false)
            const view = child("kioskHomeView")
            verify(view.typing)
            verify(child("homeKeyboard") !== null)
            // The keyboard stands at the top of the list, in view.
            tryVerify(function() { return child("homeKeyboard").mapToItem(view, 0, 0).y >= 0 })
            tap("kioskKey.t")
            tap("kioskKey.e")
            tap("kioskKey.a")
            compare(view.query, "tea")
            // Steak is found; a child category's item (Green tea) is not searched.
            tryCompare(view.hits, "length", 1)
            compare(view.hits[0].items.map(i => i._id), ["steak"])
            compare(child("homeHitHeading").text, "Burgers  1")
            look("kiosk-order-search")
            onGlass(1080, 1920)
            look("kiosk-order-search-1080x1920")
            onGlass(820, 1460)
            // Done closes the keyboard and keeps the results.
            tap("kioskKey.done")
            verify(!view.typing)
            verify(child("homeSearchField") !== null)
            // Nothing matching shows the text as typed, trimmed.
            view.query = " Zz "
            compare(child("homeNothingMatching").text, "Nothing matching “Zz”")
            look("kiosk-order-search-nothing")
            // Search again while the keyboard is open leaves it open.
            mouseClick(child("homeSearchField"))
            verify(view.typing)
            mouseClick(child("orderSearch"))
            verify(child("kioskHomeView").typing)
            // The close button empties the text and closes the keyboard.
            mouseClick(child("homeSearchClose"))
            compare(view.query, "")
            verify(!view.typing)
            verify(item("homeSearchField") === null)
            // The hint moves on every 20 s while the text is empty, and stays while a text is typed.
            const tick = view.hintTick
            after(20000, view.hintTimer)
            compare(view.hintTick, tick + 1)
            view.query = "x"
            after(20000, view.hintTimer)
            compare(view.hintTick, tick + 1)
        }

        function test_6_idleQuestionAndStartingAgain() {
            const screen = open()
            after(89999, screen.idle)
            verify(!screen.asking)
            // A pulse gives another 90 seconds.
            KioskActivity.poke()
            after(1, screen.idle)
            after(89998, screen.idle)
            verify(!screen.asking)
            after(1, screen.idle)
            verify(screen.asking)
            const ask = screen.stillThereQuestion
            tryCompare(ask, "opened", true)
            compare(child("kioskAskTitle").text, "Would you like to continue?")
            look("kiosk-order-still-there")
            // Pulses while asking do not restart the idle timer; yes does.
            KioskActivity.poke()
            verify(!screen.idle.active)
            mouseClick(child("kioskAskYes"))
            tryCompare(ask, "visible", false)
            verify(!screen.asking)
            verify(screen.idle.active)
            // While a pay screen is open the question is not asked: the 90 seconds start again.
            fake.payScreensOpen = 1
            after(90000, screen.idle)
            verify(!screen.asking)
            verify(screen.idle.active)
            fake.payScreensOpen = 0
            after(90000, screen.idle)
            verify(screen.asking)
            // No answer within 20 seconds: the basket emptied and the first page back.
            const cleared = fake.cleared
            after(20000, screen.answer)
            tryCompare(stack, "depth", 1)
            compare(fake.cleared, cleared + 1)
        }

        function test_7_noAnswersStartAgainAndAQuestionAfterThePageChangesNothing() {
            let screen = open()
            after(90000, screen.idle)
            tryCompare(screen.stillThereQuestion, "opened", true)
            mouseClick(child("kioskAskNo"))
            tryCompare(stack, "depth", 1)
            // A touch anywhere on the screen restarts the 90 seconds.
            screen = open()
            after(80000, screen.idle)
            mouseClick(child("orderTopBar"), 300, 40)
            after(80000, screen.idle)
            verify(!screen.asking)
        }
    }

    // A large menu: the category page makes its cards as they scroll into view, not all at once.
    TestCase {
        name: "KioskOrderLargeMenu"
        when: windowShown

        function test_cardsAreMadeAsTheyScrollIntoView() {
            if (stack.depth > 1)
                stack.pop(null)
            tryCompare(stack, "busy", false)
            const many = []
            for (let i = 0; i < 2000; ++i)
                many.push(scene.menuItem("m" + i, "Burger number " + i + " with a rather long name that goes on", "burgers", 5 + i % 7))
            fake.items = many
            fake.categories = scene.menuCategories
            stack.push(orderComponent, { kiosk: fake })
            tryCompare(stack, "busy", false)
            const screen = stack.currentItem
            screen.pick("burgers")
            let grid = null
            tryVerify(function() { grid = E.findShown(scene.Window.window.contentItem, "categoryGrid"); return grid !== null })
            compare(grid.count, 2000)
            let made = 0
            for (let i = 0; i < grid.contentItem.children.length; ++i)
                if (String(grid.contentItem.children[i].objectName).startsWith("kioskItemCard."))
                    ++made
            verify(made > 0 && made < 100, "cards made: " + made)
            grid.positionViewAtEnd()
            tryVerify(function() { return E.findShown(scene.Window.window.contentItem, "kioskItemCard.m1999") !== null })
            stack.pop(null)
            tryCompare(stack, "busy", false)
            fake.items = scene.menuItems
        }
    }

    Rectangle {
        id: tabsPanel
        width: 820
        height: 1460
        visible: false
        color: AppPalette.white
        Column {
        x: 24
        y: 24
        spacing: 8
        ProductTabButtons {
            id: tabButtons
            width: 400
            browse: tabBrowse
            spec: ({ nutrition: { fat: 12, salt: 0.45, kcal: 250.4, kj: 1046 }, overview: "Hand made" })
            onSelect: key => selected = key
        }
        ProductTabs {
            id: tabPanel
            width: 400
            browse: tabBrowse
            spec: tabButtons.spec
            selected: tabButtons.selected
        }
        }
        KioskBrowse {
            id: tabBrowse
        }
    }

    TestCase {
        name: "KioskProductTabs"
        when: windowShown

        function test_tabsOpenAndCloseTheirPanel() {
            compare(tabButtons.keys, ["overview", "nutrition"])
            compare(tabPanel.showing, false)
            tabButtons.select("nutrition")
            compare(tabPanel.showing, true)
            compare(tabPanel.table.rows.map(r => r.value), ["1046 kJ / 250 kcal", "12g", "0.5g"])
            tabsPanel.visible = true
            const faults = Look.faults(scene, "kiosk-product-tabs")
            compare(faults.length, 0, faults.join("\n    "))
            // A second tap on the selected button closes its panel.
            mouseClick(E.findShown(tabsPanel, "productTab.nutrition"))
            compare(tabButtons.selected, "")
            compare(tabPanel.showing, false)
            mouseClick(E.findShown(tabsPanel, "productTab.overview"))
            compare(tabButtons.selected, "overview")
            tabsPanel.visible = false
            tabButtons.selected = "ingredients"
            compare(tabPanel.showing, false, "a tab the spec does not have shows nothing")
            compare(tabPanel.height, 0)
        }
    }
}
