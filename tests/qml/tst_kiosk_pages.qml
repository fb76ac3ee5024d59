import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Core
import Tavrin.Kiosk
import Tavrin.KioskApp
import Tavrin.KioskPay
import "elements.js" as E

// The kiosk's pages inside its own frame, over a stand-in of the kiosk's state that answers as the role app's face
// does: the customer's road from the attract screen through the dining choice to the order screen, a search on
// the kiosk's keyboard, an item whose question is answered on the item sheet the frame opens, and the basket bar
// filled by the sheet's add. Then every page and sheet on the way (attract, language choice, dining choice, the
// order screen's home, category and search, the item sheet, the allergen sheet, the idle question and start
// again) in the look check with its picture in build/screenshots/, on 820 x 1180, 1080 x 1920 and 1440 x 2560
// glass, each also lowered and in Arabic (the plain pictures the screens' own tests take already are left to
// them). And each dialog and sheet stands inside the pages' region, scaled and lowered with the pages.
Item {
    id: scene
    width: 820
    height: 1180

    readonly property string picture: Qt.resolvedUrl("../solin_screens/pictures/ready-signed-in.png")

    function menuItem(id, name, category, price, extra) {
        const item = { _id: id, name: name, categoryId: category, price: price, takeawayPrice: price }
        for (const key in (extra || {}))
            item[key] = extra[key]
        return item
    }

    QtObject {
        id: fake
        property var items: [
            scene.menuItem("wrap", "Chicken wrap", "wraps", 6.5,
                           { takeawayPrice: 5.5, image: scene.picture, allergenNames: ["Gluten"],
                             translations: { ar: { name: "لفافة دجاج" } },
                             options: [{ name: "Sauce", displayType: "radio", required: true,
                                         translations: { ar: { name: "الصلصة" } },
                                         values: [{ value: "Garlic", price: 0.5 }, { value: "Chilli", price: 0 }] }] }),
            scene.menuItem("falafel", "Falafel wrap", "wraps", 6, { vegan: true, image: scene.picture }),
            scene.menuItem("cola", "Cola", "drinks", 1.2, { vegan: true }),
            scene.menuItem("tea", "Mint tea", "drinks", 2, { vegan: true, image: scene.picture })
        ]
        property var categories: [
            { _id: "wraps", name: "Wraps", description: "Rolled to order", image: scene.picture, kioskHome: true,
              translations: { ar: { name: "لفائف" } } },
            { _id: "drinks", name: "Drinks", kioskHome: true, tileColour: "#111111",
              translations: { ar: { name: "مشروبات" } } }
        ]
        property var avoidAllergens: []
        property string dineMode: "takeaway"
        property string currency: "GBP"
        property int cartCount: 0
        property double cartTotal: 0
        property string whoLabel: ""
        property string loyaltyCardName: "Coffee Card"
        property int payScreensOpen: 0
        property int queuedCount: 0
        property string branchName: "Corner Cafe"
        property string firstName: ""
        property bool rewardReady: false
        property double voucherAmount: 0
        property bool precaching: false
        property double precacheProgress: 0
        property bool isPaired: true
        property string locale: "en"
        property bool lowered: false
        property bool loyaltyCardOn: true
        property var added: []
        function add(item, quantity, options) {
            added = added.concat([{ id: item._id, quantity: quantity, options: options }])
            let unit = dineMode === "eatIn" ? item.price : item.takeawayPrice
            for (let i = 0; i < options.length; ++i)
                unit += options[i].price
            cartCount += quantity
            cartTotal += unit * quantity
            return true
        }
        function setQuantity(key, quantity) {}
        function clearCart() {
            cartCount = 0
            cartTotal = 0
        }
        function startFresh() {
            clearCart()
            avoidAllergens = []
        }
        function refreshMenuIfChanged() {}
        function flushQueue() {}
        function flushLoyaltyStamps() {}
        function setLowered(on) { lowered = on }
        function setLocale(code) { locale = code }
        function resetLocale() { locale = "en" }
        function toggleAllergen(name) { avoidAllergens = KioskScreens.toggledAllergen(avoidAllergens, name) }
        function applyLoyaltyCard(text) { return false }
        function setDineMode(mode) { dineMode = mode }
    }

    QtObject {
        id: app
        property string title: "Tavrin Kiosk"
        property QtObject kiosk: fake
        property bool attractReadsLoyalty: false
        signal partnerAccepted(string label)
        signal partnerRefused(string error)
    }

    KioskApp {
        id: frame
        anchors.fill: parent
        app: app
    }

    // The pay sheets' notice, made on the window's overlay as the sheets make it.
    Component {
        id: looseNotice
        FloatingNotice {}
    }

    // A question made with the window's overlay as its parent, as sheets made on demand are.
    Component {
        id: looseAsk
        KioskAsk {
            title: "Made on demand"
            message: "Its parent is the window's overlay."
            yesLabel: "YES"
            noLabel: "NO"
        }
    }

    TestCase {
        id: test
        name: "KioskPages"
        when: windowShown

        readonly property var glasses: [[820, 1180], [1080, 1920], [1440, 2560]]

        function win() { return scene.Window.window.contentItem }
        function item(name) { return E.findShown(win(), name) }
        function child(name) {
            let found = null
            tryVerify(function() { found = item(name); return found !== null }, 5000, name)
            return found
        }
        function settled() {
            tryCompare(frame.stack, "busy", false)
            tryVerify(function() { return !E.polishing(test, scene) })
        }
        function look(name) {
            settled()
            const faults = Look.faults(scene, name)
            compare(faults.length, 0, name + ":\n    " + faults.join("\n    "))
        }
        function onGlass(w, h) {
            const window = scene.Window.window
            window.width = w
            window.height = h
            scene.width = w
            scene.height = h
            tryCompare(window, "width", w)
            tryCompare(window, "height", h)
            settled()
        }
        // The page or sheet as it stands, on each glass: as it is (unless its own test has that picture: `taken`
        // names the glasses), lowered, and in Arabic.
        function pictures(name, shownName, taken) {
            for (let g = 0; g < glasses.length; ++g) {
                const w = glasses[g][0]
                const h = glasses[g][1]
                const size = "-" + w + "x" + h
                onGlass(w, h)
                child(shownName)
                if ((taken || []).indexOf(w + "x" + h) < 0)
                    look(name + size)
                fake.lowered = true
                tryCompare(child("pageRegion"), "y", h * 0.34)
                child(shownName)
                look(name + size + "-lowered")
                fake.lowered = false
                tryCompare(child("pageRegion"), "y", 0)
                fake.locale = "ar"
                tryCompare(Strings, "language", "ar")
                child(shownName)
                look(name + size + "-ar")
                fake.locale = "en"
                tryCompare(Strings, "language", "en")
            }
            onGlass(820, 1180)
        }
        function push(from, name) {
            mouseClick(child(from))
            const page = child(name)
            settled()
            return page
        }
        function typeOn(text) {
            for (let i = 0; i < text.length; ++i) {
                settled()
                mouseClick(child("kioskKey." + text[i]))
            }
            settled()
        }

        function init() {
            if (frame.stack.depth > 1)
                frame.stack.pop(null)
            tryCompare(frame.stack, "depth", 1)
            fake.added = []
            fake.lowered = false
            fake.locale = "en"
            fake.clearCart()
            onGlass(820, 1180)
        }
        function cleanupTestCase() { Strings.language = "en" }

        function test_1_aCustomerGoesFromTheAttractScreenToAFilledBasket() {
            push("attractStart", "diningScreen")
            const order = push("doorEatIn", "orderScreen")
            compare(fake.dineMode, "eatIn")
            child("basketWaiting")
            // The search on the kiosk's keyboard finds the wraps, not the drinks.
            mouseClick(child("orderSearch"))
            child("homeKeyboard")
            settled()
            typeOn("wrap")
            compare(child("homeSearchText").text, "wrap")
            mouseClick(child("kioskKey.done"))
            settled()
            child("kioskItemCard.falafel")
            verify(item("kioskItemCard.cola") === null)
            // The wrap asks its sauce on the item sheet the frame opens over the order screen.
            const sheet = push("kioskItemCard.wrap", "itemDetailScreen")
            compare(frame.stack.depth, 4)
            compare(frame.stack.currentItem, sheet)
            compare(child("itemSheetName").text, "Chicken wrap")
            mouseClick(child("itemSheetAdd"))
            compare(fake.added.length, 0, "nothing goes in before the sauce is answered")
            mouseClick(child("sheetValue.0.0"))
            tryVerify(function() { return child("itemSheetAdd").text.indexOf("£7.00") >= 0 }, 5000,
                      child("itemSheetAdd").text)
            mouseClick(child("itemSheetAdd"))
            // The sheet's add reaches the kiosk, and the order screen's basket bar shows it.
            compare(fake.added.length, 1)
            compare(fake.added[0].id, "wrap")
            compare(fake.added[0].quantity, 1)
            const chosen = fake.added[0].options
            compare(chosen.length, 1)
            compare([chosen[0].optionName, chosen[0].value, chosen[0].price, chosen[0].none], ["Sauce", "Garlic", 0.5, false])
            tryCompare(frame.stack, "currentItem", order)
            settled()
            child("basketFull")
            compare(child("basketCount").text, "1 ITEM")
            compare(child("basketTotal").text, "£7.00")
        }

        function test_2_everyPageAndSheetOnEachGlassLoweredAndInArabic() {
            pictures("kiosk-pages-attract", "attractScreen", ["1080x1920", "1440x2560"])
            mouseClick(child("attractLanguageButton"))
            pictures("kiosk-pages-language", "language.de")
            mouseClick(child("language.en"))
            tryVerify(function() { return item("language.de") === null })

            push("attractStart", "diningScreen")
            pictures("kiosk-pages-dining", "diningScreen", ["1080x1920"])
            const order = push("doorTakeaway", "orderScreen")
            pictures("kiosk-pages-order-home", "orderScreen", ["1080x1920"])

            mouseClick(child("railEntry.wraps"))
            child("categoryGrid")
            pictures("kiosk-pages-order-category", "categoryGrid", ["1080x1920"])

            mouseClick(child("orderSearch"))
            typeOn("wrap")
            pictures("kiosk-pages-order-search", "homeKeyboard", ["1080x1920"])
            mouseClick(child("kioskKey.done"))

            push("kioskItemCard.wrap", "itemDetailScreen")
            mouseClick(child("sheetValue.0.1"))
            pictures("kiosk-pages-item-sheet", "itemDetailScreen")
            mouseClick(child("itemSheetAdd"))
            tryCompare(frame.stack, "currentItem", order)
            settled()

            mouseClick(child("orderAllergenButton"))
            pictures("kiosk-pages-allergen-sheet", "allergenSheetDone")
            mouseClick(child("allergenSheetDone"))
            tryVerify(function() { return item("allergenSheetDone") === null })

            mouseClick(child("basketStartAgain"))
            tryCompare(order.basketBar.startAgainQuestion, "opened", true)
            pictures("kiosk-pages-start-again", "kioskAskTitle")
            mouseClick(child("kioskAskNo"))
            tryCompare(order.basketBar.startAgainQuestion, "visible", false)

            order.askIfStillThere()
            tryCompare(order.stillThereQuestion, "opened", true)
            pictures("kiosk-pages-still-there", "kioskAskTitle")
            mouseClick(child("kioskAskYes"))
            tryCompare(order.stillThereQuestion, "visible", false)
        }

        // Where a popup's card stands on the window, against the pages' region: scaled by the layout's factor,
        // inside the region (the bottom 66 % while lowered), centred across it, and centred in it (a dialog), at
        // its foot (a sheet) or the given design pixels above it (a notice).
        function checkPlaced(cardName, sheet, label) {
            const card = child(cardName)
            const region = child("pageRegion")
            const f = frame.scaled ? frame.factor : 1
            const r = card.mapToItem(null, 0, 0, card.width, card.height)
            const g = region.mapToItem(null, 0, 0, region.width, region.height)
            const at = label + " " + JSON.stringify(r) + " in " + JSON.stringify(g)
            fuzzyCompare(r.width, card.width * f, 1, at + ": scaled with the pages")
            verify(r.x >= g.x - 1 && r.x + r.width <= g.x + g.width + 1, at + ": across the region")
            verify(r.y >= g.y - 1 && r.y + r.height <= g.y + g.height + 1, at + ": within the region")
            fuzzyCompare(r.x + r.width / 2, g.x + g.width / 2, 1, at + ": centred across")
            if (typeof sheet === "number")
                fuzzyCompare(r.y + r.height, g.y + g.height - sheet * f, 1, at + ": " + sheet + " above the foot")
            else if (sheet)
                fuzzyCompare(r.y + r.height, g.y + g.height, 1, at + ": at the foot")
            else
                fuzzyCompare(r.y + r.height / 2, g.y + g.height / 2, 2 * f, at + ": centred in the region")
        }
        // Each popup, open, on each glass, lowered and not.
        function checkEachGlass(cardName, sheet) {
            const cases = [[820, 1180, false], [820, 1180, true], [1080, 1920, false], [1080, 1920, true],
                           [1440, 2560, false], [1440, 2560, true]]
            for (let c = 0; c < cases.length; ++c) {
                const [w, h, lowered] = cases[c]
                onGlass(w, h)
                fake.lowered = lowered
                tryCompare(child("pageRegion"), "y", lowered ? h * 0.34 : 0)
                settled()
                checkPlaced(cardName, sheet, cardName + " " + w + "x" + h + (lowered ? " lowered" : ""))
            }
            fake.lowered = false
            onGlass(820, 1180)
        }

        function test_3_dialogsAndSheetsAreLoweredAndScaledWithThePages() {
            mouseClick(child("attractLanguageButton"))
            checkEachGlass("languageDialogCard", false)
            mouseClick(child("language.en"))
            tryVerify(function() { return item("language.de") === null })

            push("attractStart", "diningScreen")
            const order = push("doorTakeaway", "orderScreen")
            mouseClick(child("orderAllergenButton"))
            checkEachGlass("allergenSheetCard", true)
            mouseClick(child("allergenSheetDone"))
            tryVerify(function() { return item("allergenSheetDone") === null })

            mouseClick(child("basketStartAgain"))
            tryCompare(order.basketBar.startAgainQuestion, "opened", true)
            checkEachGlass("kioskAskCard", false)
            mouseClick(child("kioskAskNo"))
            tryCompare(order.basketBar.startAgainQuestion, "visible", false)

            // One made on demand over the window's overlay takes the frame shown in its window.
            const loose = looseAsk.createObject(scene.Overlay.overlay)
            loose.open()
            tryCompare(loose, "opened", true)
            checkEachGlass("kioskAskCard", false)
            loose.close()
            tryCompare(loose, "visible", false)
            loose.destroy()

            // The pay sheets' notice, at the foot of the pages; shown again after being handed the window's overlay
            // as its parent while it shows (as the sheets do), it stays there.
            const notice = looseNotice.createObject(scene.Overlay.overlay)
            notice.show("Voucher accepted", true, 600000)
            tryCompare(notice, "opened", true)
            checkPlaced("kioskNoticeCard", 48, "notice 820x1180")
            onGlass(1440, 2560)
            fake.lowered = true
            tryCompare(child("pageRegion"), "y", 2560 * 0.34)
            settled()
            notice.parent = scene.Overlay.overlay
            notice.show("Voucher accepted again", true, 600000)
            settled()
            checkPlaced("kioskNoticeCard", 48, "notice shown again 1440x2560 lowered")
            notice.close()
            tryCompare(notice, "visible", false)
            notice.destroy()
            fake.lowered = false
            onGlass(820, 1180)

            // A question opened on wide, lowered glass takes its place at once, not only after a resize.
            onGlass(1080, 1920)
            fake.lowered = true
            tryCompare(child("pageRegion"), "y", 1920 * 0.34)
            order.askIfStillThere()
            tryCompare(order.stillThereQuestion, "opened", true)
            settled()
            checkPlaced("kioskAskCard", false, "still there 1080x1920 lowered")
            mouseClick(child("kioskAskYes"))
            tryCompare(order.stillThereQuestion, "visible", false)
        }

        // The item sheet reads only its own item: what it needs of the whole menu is read once per menu by the
        // frame's opener, not again on every sheet opened, and read anew when the menu changes.
        function test_4_theSheetsShareOneReadingOfTheMenu() {
            push("attractStart", "diningScreen")
            const order = push("doorTakeaway", "orderScreen")
            mouseClick(child("railEntry.wraps"))
            child("categoryGrid")
            const menu = frame.itemSheets.menu
            verify(menu !== null && menu !== undefined, "the opener keeps the menu's digest")
            let readings = -1
            for (let round = 0; round < 3; ++round) {
                const sheet = push("kioskItemCard.wrap", "itemDetailScreen")
                compare(sheet.menu, menu, "the sheet shares the opener's digest")
                child("sheetValue.0.0")
                if (round === 0)
                    readings = menu.readings
                verify(readings >= 1, "the menu is read for the first sheet")
                compare(menu.readings, readings, "opening sheet " + (round + 1) + " reads the menu no more")
                frame.stack.pop()
                tryCompare(frame.stack, "currentItem", order)
                settled()
            }
            const before = fake.items
            fake.items = before.concat([scene.menuItem("juice", "Orange juice", "drinks", 2.5, {})])
            push("kioskItemCard.wrap", "itemDetailScreen")
            child("sheetValue.0.0")
            compare(menu.readings, readings + 1, "a new menu is read once")
            frame.stack.pop()
            tryCompare(frame.stack, "currentItem", order)
            fake.items = before
        }
    }
}
