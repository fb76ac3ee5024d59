import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Core
import Tavrin.Kiosk
import "elements.js" as E

// The kiosk's item sheet on a page stack over a fake kiosk: a wrap walked through its filling, the size and meal
// tiles and its sauces up to their limit, then added; the quantity; a line changed; closing; and menus that are
// broken (no groups, a group without values, a minimum above the maximum, two hundred values, a picture that does
// not load), which still open and add. Each screen is in the look check (48 px, 4.5:1) with its picture in
// build/screenshots/, at 820 x 1460 and 1080 x 1920.
Item {
    id: scene
    width: 820
    height: 1460

    readonly property string picture: Qt.resolvedUrl("../solin_screens/pictures/ready-signed-in.png")

    readonly property var wrap: ({
        _id: "w1", name: "Doner Wrap", price: 8, takeawayPrice: 7.5, image: scene.picture,
        description: "Fresh bread, your filling and salad.", calories: 640,
        options: [
            { name: "Choose your filling", displayType: "radio", required: true,
              values: [{ value: "Chicken" }, { value: "Lamb" }] },
            { name: "Salad", defaultAll: true, values: [{ value: "Lettuce" }, { value: "Onion" }] },
            { name: "Sauces", maxChoices: 3, required: true,
              values: [{ value: "Garlic", price: 0.5 }, { value: "Chilli" }, { value: "Mint" }, { value: "BBQ" }] },
            { name: "Extra meat", values: [{ value: "Extra doner chicken", price: 2 },
                                           { value: "Extra doner lamb", price: 3 }] },
            { name: "Make it a meal", values: [{ value: "Chips and drink", price: 3.5 }] },
            { name: "Drink", role: "mealDrink", defaultValue: "Cola", values: [{ value: "Cola" }, { value: "Water" }] }
        ]
    })

    QtObject {
        id: fake
        property string dineMode: "DineMode.eatIn"
        property var items: []
        property var categories: []
        property var calls: []
        function add(item, quantity, chosen) {
            calls = calls.concat([{ call: "add", id: item._id, quantity: quantity, chosen: chosen }])
        }
        function setQuantity(key, quantity) {
            calls = calls.concat([{ call: "setQuantity", key: key, quantity: quantity }])
        }
    }

    Rectangle {
        anchors.fill: parent
        color: AppPalette.kioskCream
    }

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: Rectangle {
            objectName: "sheetTestHome"
            color: AppPalette.kioskCream
        }
    }

    ItemSheetOpener {
        id: opener
        kiosk: fake
    }

    TestCase {
        id: test
        name: "KioskSheet"
        when: windowShown

        function win() { return scene.Window.window.contentItem }
        function item(name) { return E.findShown(win(), name) }
        function child(name) {
            let found = null
            tryVerify(function() { found = item(name); return found !== null }, 5000, name)
            return found
        }
        function look(name) {
            tryVerify(function() { return !E.polishing(test, scene) })
            const faults = Look.faults(scene, name)
            compare(faults.length, 0, name + ":\n    " + faults.join("\n    "))
        }
        function resize(w, h) {
            const window = scene.Window.window
            window.width = w
            window.height = h
            scene.width = w
            scene.height = h
            tryCompare(window, "width", w)
            tryVerify(function() { return !E.polishing(test, scene) })
        }
        function open(it, line) {
            const page = line ? opener.changeLine(stack, it, "GBP", line) : opener.showItemSheet(stack, it, "GBP")
            verify(page !== null)
            tryCompare(stack, "busy", false)
            tryCompare(stack, "currentItem", page)
            return page
        }
        // Taps an element of the sheet after bringing it into view.
        function tap(page, name) {
            tryVerify(function() { return !page.scrolling })
            const el = child(name)
            const flick = E.find(page, "itemSheetScroll")
            const y = el.mapToItem(flick.contentItem, 0, 0).y
            flick.contentY = Math.max(0, Math.min(flick.contentHeight - flick.height, y - flick.height / 3))
            tryVerify(function() { return !E.polishing(test, page) })
            mouseClick(el)
        }
        function addText(page) { return E.find(page, "itemSheetAdd").contentItem.text }

        function init() {
            Strings.language = "en"
            fake.calls = []
            fake.dineMode = "DineMode.eatIn"
            fake.items = []
            fake.categories = []
        }
        function cleanup() {
            stack.pop(null)
            tryCompare(stack, "depth", 1)
            resize(820, 1460)
        }

        function test_1_aWrapWalkedThroughAndAdded() {
            const page = open(scene.wrap)
            const sheet = page.sheet
            // Only the filling shows at first; the add button asks for the size question.
            verify(item("sheetGroup.0") !== null)
            verify(item("sheetGroup.2") === null)
            verify(item("sheetTiles") === null)
            compare(addText(page), Strings.fill("choose_first", { group: Strings.t("how_much_doner") }))
            compare(child("itemSheetProgressText").text, "1 of 3")
            compare(child("itemSheetEnergy").text, "640 kcal")
            look("kiosk-sheet-open")

            // The filling folds into its card; the tiles and the other questions follow.
            tap(page, "sheetValue.0.1")
            child("sheetCard.0")
            compare(E.texts(win(), "sheetCardChip"), ["Lamb"])
            child("sheetTiles")
            // The max tile stands for the lamb portion.
            compare(sheet.maxValue, 1)
            compare(child("sheetTileMax").children[1].children[1].text,
                    Strings.fill("plus_price", { what: "Extra doner lamb", price: Strings.price("GBP", 3) }))
            compare(E.texts(win(), "sheetTilePrice").indexOf("+ " + Strings.price("GBP", 3.5)) >= 0, true)
            look("kiosk-sheet-tiles")
            resize(1080, 1920)
            look("kiosk-sheet-tiles-1080x1920")
            resize(820, 1460)

            tap(page, "sheetTileMax")
            compare(addText(page), Strings.fill("choose_first", { group: Strings.t("make_it_a_meal_q") }))
            tap(page, "sheetTileMeal")
            // The meal brings the drink question with its default.
            child("sheetGroup.5")
            verify(sheet.isPicked(5, 0))
            compare(addText(page), Strings.fill("choose_first", { group: "Sauces" }))

            // Three sauces at most: the fourth shows the notice for a while and changes nothing.
            // A tap that leaves the order of questions as it was keeps the panels (and the scroll) in place.
            const saucePanel = child("sheetGroup.2")
            tap(page, "sheetValue.2.0")
            verify(item("sheetGroup.2") === saucePanel)
            tap(page, "sheetValue.2.1")
            tap(page, "sheetValue.2.2")
            tap(page, "sheetValue.2.3")
            compare(child("itemSheetNoticeText").text, "You can choose up to 3")
            verify(!sheet.isPicked(2, 3))
            look("kiosk-sheet-notice")
            tryVerify(function() { return item("itemSheetNotice") === null }, 5000)

            const unit = 8 + 3 + 3.5 + 0.5
            compare(addText(page), Strings.fill("add_price", { price: Strings.price("GBP", unit) }))
            mouseClick(child("itemSheetPlus"))
            compare(child("itemSheetQty").text, Strings.num(2))
            compare(addText(page), Strings.fill("add_price", { price: Strings.price("GBP", unit * 2) }))
            look("kiosk-sheet-complete")
            resize(1080, 1920)
            look("kiosk-sheet-complete-1080x1920")

            mouseClick(child("itemSheetAdd"))
            tryCompare(stack, "depth", 1)
            tryCompare(FlyToCart, "inFlight", 0, 5000)
            compare(fake.calls.length, 1)
            const call = fake.calls[0]
            compare(call.call, "add")
            compare(call.id, "w1")
            compare(call.quantity, 2)
            const chosen = call.chosen.map(function(o) { return o.optionName + ":" + o.value + ":" + o.price })
            compare(chosen, ["Choose your filling:Lamb:0", "Salad:Lettuce:0", "Salad:Onion:0", "Sauces:Garlic:0.5",
                             "Sauces:Chilli:0", "Sauces:Mint:0", "Extra meat:Extra doner lamb:3",
                             "Make it a meal:Chips and drink:3.5", "Drink:Cola:0"])
        }

        function test_2b_theItemsDetailsUnderItsName() {
            const page = open({ _id: "c2", name: "Latte", price: 3,
                                spec: { overview: "Hand made", nutrition: { kcal: 250.4, kj: 1046 } } })
            // A tab for each detail the item has, none shown until one is tapped; a second tap closes it.
            verify(child("productTab.overview") !== null)
            verify(child("productTab.nutrition") !== null)
            verify(item("productTab.ingredients") === null)
            compare(page.shownTab, "")
            tap(page, "productTab.nutrition")
            tryCompare(page, "shownTab", "nutrition")
            look("kiosk-sheet-details")
            tap(page, "productTab.nutrition")
            tryCompare(page, "shownTab", "")
        }

        function test_2_quantityAndClosing() {
            const page = open({ _id: "c1", name: "Cola", price: 1.5, takeawayPrice: 1.2 })
            // Complete at once: no progress strip, the base price times the quantity.
            verify(item("itemSheetProgress") === null)
            compare(addText(page), Strings.fill("add_price", { price: Strings.price("GBP", 1.5) }))
            mouseClick(child("itemSheetMinus"))
            compare(page.sheet.qty, 1)
            for (let n = 0; n < 10; ++n)
                mouseClick(child("itemSheetPlus"))
            compare(page.sheet.qty, 11)
            look("kiosk-sheet-plain")
            mouseClick(child("itemSheetClose"))
            tryCompare(stack, "depth", 1)
            compare(fake.calls, [])

            // Taking away: the take-away price.
            fake.dineMode = "DineMode.takeaway"
            const away = open({ _id: "c1", name: "Cola", price: 1.5, takeawayPrice: 1.2 })
            compare(addText(away), Strings.fill("add_price", { price: Strings.price("GBP", 1.2) }))
        }

        function test_3_aLineChanged() {
            const line = { key: "w1#old", quantity: 3, options: [
                { optionName: "Choose your filling", value: "Chicken", price: 0, none: false },
                { optionName: "Salad", value: "All salad", price: 0, none: false },
                { optionName: "Sauces", value: "Mint", price: 0, none: false },
                { optionName: "Extra meat", value: "Extra doner chicken", price: 2, none: false } ] }
            const page = open(scene.wrap, line)
            compare(page.sheet.qty, 3)
            verify(page.sheet.valid)
            // The folded salad comes back declined; the line's options are picked again.
            verify(page.sheet.isDeclined(1))
            verify(page.sheet.isPicked(0, 0))
            look("kiosk-sheet-change")
            mouseClick(child("itemSheetAdd"))
            tryCompare(stack, "depth", 1)
            compare(fake.calls.length, 2)
            compare(fake.calls[0].call, "setQuantity")
            compare(fake.calls[0].key, "w1#old")
            compare(fake.calls[0].quantity, 0)
            compare(fake.calls[1].quantity, 3)
            const chosen = fake.calls[1].chosen.map(function(o) { return o.optionName + ":" + o.value + ":" + o.none })
            compare(chosen, ["Choose your filling:Chicken:false", "Sauces:Mint:false",
                             "Extra meat:Extra doner chicken:false", "Salad:No Salad:true",
                             "Make it a meal:No Make it a meal:true", "Drink:No Drink:true"])
        }

        function test_4_brokenMenusStillOpenAndAdd_data() {
            let many = []
            for (let i = 0; i < 200; ++i)
                many.push({ value: "Value " + i, price: 0.1 })
            return [
                { tag: "no groups", it: { _id: "a", name: "Plain", price: 2 }, picks: [] },
                { tag: "no values", it: { _id: "b", name: "Empty", price: 2,
                                          options: [{ name: "Nothing", required: true, values: [] }] }, picks: [] },
                { tag: "min above max", it: { _id: "c", name: "Odd", price: 2, options: [
                      { name: "Odd", minChoices: 3, maxChoices: 1, values: [{ value: "One" }, { value: "Two" }] }] },
                  picks: [[0, 1]] },
                { tag: "200 values", it: { _id: "d", name: "Many", price: 2,
                                           options: [{ name: "Many", values: many }] }, picks: [[0, 199]] },
                { tag: "missing picture", it: { _id: "e", name: "Gone", price: 2, image: "file:///nowhere/none.png",
                                                options: [{ name: "Dip", values: [{ value: "Mayo",
                                                            image: "file:///nowhere/mayo.png" }] }] },
                  picks: [[0, 0]] },
                { tag: "wrong kinds", it: { _id: "f", name: "Bad", price: "lots", options: "none" }, picks: [] }
            ]
        }
        function test_4_brokenMenusStillOpenAndAdd(data) {
            const page = open(data.it)
            for (let k = 0; k < data.picks.length; ++k)
                page.toggle(data.picks[k][0], data.picks[k][1])
            tryVerify(function() { return page.sheet.valid }, 5000)
            look("kiosk-sheet-broken-" + data.tag.replace(/ /g, "-"))
            mouseClick(child("itemSheetAdd"))
            tryCompare(stack, "depth", 1)
            compare(fake.calls.length, 1)
            compare(fake.calls[0].call, "add")
        }

        function test_5_countedCopiesAndDrinks() {
            fake.items = [{ _id: "d1", name: "Cola", image: scene.picture, mealFeatured: true, categoryId: "drinks" }]
            fake.categories = [{ _id: "drinks", name: "Drinks", mealDrinks: true }]
            const pot = { _id: "p1", name: "Dip pot", price: 1, options: [
                { name: "Dips", allowsMany: true, values: [{ value: "Cola" }, { value: "Mayo", price: 0.3 }] },
                { name: "Sides", required: true, values: [{ value: "Fries" }, { value: "Rice" }] } ] }
            const page = open(pot)
            // The value takes the picture of the item of its name; a counted value shows its copies.
            tap(page, "sheetValue.0.0")
            tap(page, "sheetValue.0.0")
            tap(page, "sheetValue.0.0")
            compare(child("sheetCount").children[0].text, "×3")
            // The none answer of a required group that picks many.
            child("sheetNone")
            look("kiosk-sheet-counted")
            tap(page, "sheetCountMinus")
            compare(page.sheet.copies(0, 0), 2)
            page.noneAnswer(1)
            verify(page.sheet.isDeclined(1))
            verify(page.sheet.valid)
        }

        function test_6_drinksCirclesAndWhatIsMissing() {
            const names = ["Cola", "Fanta", "Sprite", "Water", "Tango", "Lemonade", "Tea", "Coffee"]
            fake.items = names.map(function(n, k) {
                return { _id: "d" + k, name: n, categoryId: "drinks", mealFeatured: n === "Tea" || n === "Water" }
            })
            fake.categories = [{ _id: "drinks", name: "Drinks", mealDrinks: true }]
            const it = { _id: "m1", name: "Burger", price: 6, options: [
                { name: "Pick a size", displayType: "radio", required: true,
                  values: [{ value: "Small" }, { value: "Large", price: 1 }] },
                { name: "Your drink", required: true, displayType: "radio",
                  values: names.map(function(n) { return { value: n } }) },
                { name: "Sauces", required: true, values: [{ value: "No sauce" }, { value: "Ketchup" }] } ] }
            const page = open(it)
            // A group named like a size: circles of 96 and 140 px, each with the full price.
            compare(child("sheetCircle.0.0").children[0].width, 96)
            compare(child("sheetCircle.0.1").children[0].width, 140)
            compare(child("sheetCircle.0.1").children[2].text, Strings.price("GBP", 7))
            look("kiosk-sheet-circles")
            tap(page, "sheetCircleDisc")
            verify(page.sheet.isPicked(0, 0))
            // The drink question shows the two popular drinks first, then three more, and a chip for the rest.
            child("sheetGroup.1")
            compare(page.sheet.shownValues(1), [3, 6, 0, 1, 2])
            compare(child("sheetShowAll").text, Strings.t("show_all").toUpperCase() + " · 3")
            look("kiosk-sheet-drinks")
            tap(page, "sheetShowAll")
            tryVerify(function() { return item("sheetValue.1.7") !== null })
            verify(item("sheetShowAll") === null)
            tap(page, "sheetValue.1.7")
            // The sauces: the add button names them and a tap on it brings them into view.
            compare(addText(page), Strings.fill("choose_first", { group: "Sauces" }))
            tap(page, "sheetValue.2.0")
            verify(page.sheet.valid)
            // A tap on the drink's card opens the drink question again.
            tap(page, "sheetCard.1")
            child("sheetGroup.1")
            // Taking the sauce back: the add button scrolls to the sauces instead of adding.
            page.toggle(2, 0)
            compare(addText(page), Strings.fill("choose_first", { group: "Sauces" }))
            mouseClick(child("itemSheetAdd"))
            tryVerify(function() { return !page.scrolling })
            child("sheetGroup.2")
            compare(stack.currentItem, page)
            verify(fake.calls.length === 0)
        }

        // Each answer of a question asked one at a time brings the next question into view: a panel that fits is
        // shown whole, a taller one from its top (under the pinned bar).
        function test_7_theNextQuestionComesIntoView_data() {
            return [
                { tag: "820x1460", w: 820, h: 1460, questions: 8, lastValues: 4 },
                { tag: "1080x1920", w: 1080, h: 1920, questions: 12, lastValues: 4 },
                { tag: "a tall last question", w: 820, h: 1460, questions: 8, lastValues: 40 }
            ]
        }
        function test_7_theNextQuestionComesIntoView(data) {
            resize(data.w, data.h)
            let options = []
            for (let g = 0; g < data.questions; ++g) {
                let values = []
                for (let v = 0; v < (g === data.questions - 1 ? data.lastValues : 4); ++v)
                    values.push({ value: "Choice " + g + "." + v })
                options.push({ name: "Question " + g, displayType: "radio", required: true, values: values })
            }
            const page = open({ _id: "q8", name: "Build your own box", price: 9.5, image: scene.picture,
                                options: options })
            const flick = E.find(page, "itemSheetScroll")
            for (let q = 0; q < data.questions - 1; ++q) {
                page.toggle(q, 1)
                const next = child("sheetGroup." + (q + 1))
                tryVerify(function() {
                    if (page.scrolling || E.polishing(test, page)) return false
                    const top = next.mapToItem(flick.contentItem, 0, 0).y
                    const bottom = top + next.height
                    const viewTop = flick.contentY
                    const viewBottom = flick.contentY + flick.height
                    if (next.height > 0.66 * flick.height)
                        return top >= viewTop + page.pinnedTop - 1 && top <= viewTop + flick.height / 2
                    return top >= viewTop - 1 && bottom <= viewBottom + 1
                }, 5000, "question " + (q + 1) + " in view")
            }
            verify(flick.contentY > 0)
        }
    }
}
