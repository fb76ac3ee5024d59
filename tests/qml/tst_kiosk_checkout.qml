import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Core
import Tavrin.Kiosk
import Tavrin.KioskCheckout
import "elements.js" as E

// The kiosk's checkout, done page and name keyboard over stand-ins of their states, as a customer reaches them
// (the checkout pushed over a first page): the basket's rows with their options, the reward note and the 40 x 40
// steps inside 48 px touch areas, the suggestions, the loyalty and voucher rows, the place button and the three
// ways a placement ends (the done page with its arguments, the pay page, a refusal's notice), the name keyboard's
// capitals, long press, 40-character stop and dismissal; the done page paid, at the counter, offline and
// unconfirmed, its print buttons and a tap back to the first page. Each is in the look check with its picture in
// build/screenshots/ at 820 x 1180 and 1080 x 1920, and in Arabic.
Item {
    id: scene
    width: 820
    height: 1180

    readonly property string picture: Qt.resolvedUrl("../solin_screens/pictures/ready-signed-in.png")

    function line(key, name, quantity, unit, extra) {
        const l = { key: key, foodItemId: key, name: name, image: "", basePrice: unit, unitPrice: unit,
                    quantity: quantity, total: unit * quantity, options: [], chosen: [], reward: false }
        for (const k in (extra || {}))
            l[k] = extra[k]
        return l
    }

    QtObject {
        id: fake
        property bool busy: false
        property var lines: []
        property string heading: "In your order — 0 items"
        property int cartCount: 0
        property string currency: "GBP"
        property double payable: 0
        property var suggestions: []
        property var loyalty: ({ kind: "" })
        property var voucher: ({ kind: "" })
        property double voucherOff: 0
        property string firstName: ""
        property bool partnerBusy: false
        property bool canPlace: lines.length > 0 && !busy && !partnerBusy
        property bool eatIn: false
        property var calls: []
        signal doneAsked(var args)
        signal payAsked(var args)
        signal failed(string message)
        function note(what) { calls = calls.concat([what]) }
        function setQuantity(key, quantity) { note("qty:" + key + ":" + quantity) }
        function applyLoyaltyReward() { note("reward") }
        function forgetLoyalty() { note("forget") }
        function releasePartnerPass() { note("pass-off") }
        function releaseVoucher() { note("voucher-off") }
        function addSuggestion(id) { note("add:" + id); return true }
        function place(name) { note("place:" + name); busy = true }
    }

    QtObject {
        id: doneFake
        property bool busy: false
        property bool printed: false
        property bool canPrint: false
        property bool showCardButton: false
        property var calls: []
        signal leave()
        function printSlip() { calls = calls.concat(["print"]); printed = true }
        function printCard() { calls = calls.concat(["card"]); showCardButton = false }
        function done() { calls = calls.concat(["done"]); leave() }
    }

    QtObject {
        id: sheetsFake
        property var asked: []
        property var voucherAnswer: true
        function showItemSheet(item, currency, line) {
            asked = asked.concat(["item:" + item._id + (line ? ":" + line.key : "")])
        }
        function showCardSheet() { asked = asked.concat(["card"]) }
        function showLoyaltyRewardDialog() { asked = asked.concat(["reward"]) }
        function showVoucherSheet() { asked = asked.concat(["voucher"]); return voucherAnswer }
        function showVoucherAccepted(value) { asked = asked.concat(["accepted:" + value]) }
    }

    QtObject {
        id: kioskFake
        property var items: [{ _id: "wrap", name: "Chicken Wrap" }, { _id: "fries", name: "Fries" },
                             { _id: "dip", name: "Dip" }]
    }

    Component {
        id: checkoutComponent
        CheckoutScreen {
            state: fake
            sheets: sheetsFake
            kiosk: kioskFake
            payPage: payComponent
            donePage: doneComponent
        }
    }
    // The checkout with the kiosk's own done page, by its address.
    Component {
        id: ownPagesComponent
        CheckoutScreen {
            state: fake
            sheets: sheetsFake
            kiosk: kioskFake
        }
    }
    Component {
        id: doneComponent
        DoneScreen {
            state: doneFake
        }
    }
    Component {
        id: payComponent
        Rectangle {
            objectName: "payStandIn"
            property QtObject kiosk: null
            property var sheets: null
            property string orderId: "unset"
            property string number: "unset"
            property string name: ""
            property real amount: 0
            color: AppPalette.white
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

    TestCase {
        id: test
        name: "KioskCheckout"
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
        // The look at both sizes and in Arabic.
        function looks(name) {
            look(name)
            Strings.language = "ar"
            look(name + "-ar")
            Strings.language = "en"
            onGlass(1080, 1920)
            look(name + "-1080x1920")
            onGlass(820, 1180)
        }
        function open() {
            stack.push(checkoutComponent)
            tryCompare(stack, "busy", false)
            compare(stack.currentItem.objectName, "kioskCheckout")
            return stack.currentItem
        }
        function fullBasket() {
            fake.lines = [
                scene.line("wrap#", "Chicken Wrap", 1, 6.5, { foodItemId: "wrap", reward: true,
                                                             options: ["Sauce: Mayo, Chilli"] }),
                scene.line("fries#", "Fries with a rather long name that has to wrap onto a second line", 2, 2.25)
            ]
            fake.cartCount = 3
            fake.heading = "In your order — 3 items"
            fake.payable = 4.5
            fake.suggestions = [
                { id: "dip", name: "Dip", image: "", price: 0.5, wasPrice: 0.8, opensSheet: false },
                { id: "fries", name: "Fries", image: scene.picture, price: 2.25, wasPrice: 0, opensSheet: true },
                { id: "cola", name: "Cola", image: "", price: 1.5, wasPrice: 0, opensSheet: false }
            ]
            fake.loyalty = { kind: "card", name: "Ann Lee", status: "🎁 Free Wrap applied (-£6.50)", useButton: false,
                             opensDialog: true, tinted: true }
            fake.voucher = { kind: "voucher", label: "Voucher AB12CD", off: "- £1.00" }
        }
        function init() {
            while (stack.depth > 1)
                stack.pop(null)
            tryCompare(stack, "busy", false)
            glass.scale = 1
            Strings.language = "en"
            fake.busy = false
            fake.lines = []
            fake.cartCount = 0
            fake.heading = "In your order — 0 items"
            fake.payable = 0
            fake.suggestions = []
            fake.loyalty = { kind: "" }
            fake.voucher = { kind: "" }
            fake.firstName = ""
            fake.partnerBusy = false
            fake.calls = []
            sheetsFake.asked = []
            sheetsFake.voucherAnswer = true
            doneFake.busy = false
            doneFake.printed = false
            doneFake.canPrint = false
            doneFake.showCardButton = false
            doneFake.calls = []
        }
        function cleanupTestCase() { Strings.language = "en" }

        function test_1_fullBasketRowsStepsAndActions() {
            fullBasket()
            open()
            compare(child("checkoutHeading").text, "In your order — 3 items")
            compare(child("checkoutTotal").text, "£4.50")
            compare(E.texts(win(), "cartRowOption"), ["Sauce: Mayo, Chilli"])
            compare(child("cartRowReward").text, "🎁 Free Wrap Reward applied (-£6.50)")
            compare(E.texts(win(), "cartRowEach")[1], "£2.25 each")
            compare(E.texts(win(), "cartRowTotal"), ["£6.50", "£4.50"])
            // The step is drawn 40 x 40 inside its 48 px touch area.
            const plus = child("cartRowPlus")
            compare(plus.width, 48)
            compare(plus.height, 48)
            const disc = E.find(plus, "_StepDisc")
            compare(disc.width, 40)
            compare(disc.height, 40)
            mouseClick(plus)
            mouseClick(child("cartRowMinus"))
            mouseClick(child("cartRowRemove"))
            compare(fake.calls, ["qty:wrap#:2", "qty:wrap#:0", "qty:wrap#:0"])
            // Change opens the item sheet with the line to edit.
            mouseClick(child("cartRowChange"))
            compare(sheetsFake.asked, ["item:wrap:wrap#"])
            looks("kiosk-checkout-full")
        }

        function test_2_emptyBasket() {
            open()
            verify(item("_LoyaltyRow") === null)
            verify(item("_VoucherRow") === null)
            verify(!child("placeOrder").enabled)
            child("checkoutStartHere")
            looks("kiosk-checkout-empty")
            mouseClick(child("checkoutStartHere"))
            tryCompare(stack, "depth", 1)
        }

        function test_3_loyaltyAndVoucherRows() {
            fullBasket()
            fake.loyalty = { kind: "scan", scanLabel: "Scan your Crown Card — this order earns a stamp" }
            fake.voucher = { kind: "button", label: "Voucher code" }
            fake.voucherOff = 2
            open()
            mouseClick(child("loyaltyScan"))
            compare(sheetsFake.asked, ["card"])
            // A voucher taken on the sheet is told with its value.
            mouseClick(child("voucherButton"))
            compare(sheetsFake.asked, ["card", "voucher", "accepted:2"])
            sheetsFake.voucherAnswer = false
            mouseClick(child("voucherButton"))
            compare(sheetsFake.asked.length, 4)
            fake.loyalty = { kind: "card", name: "Loyalty card", status: "🎁 Free Wrap Reward ready (tap to use)",
                             useButton: true, opensDialog: true, tinted: false }
            mouseClick(child("loyaltyUseReward"))
            mouseClick(child("loyaltyForget"))
            compare(fake.calls, ["reward", "forget"])
            mouseClick(child("loyaltyStatus"))
            compare(sheetsFake.asked[sheetsFake.asked.length - 1], "reward")
            fake.voucher = { kind: "checking", label: "Checking your pass…" }
            fake.partnerBusy = true
            verify(!child("placeOrder").enabled)
            looks("kiosk-checkout-loyalty")
            fake.partnerBusy = false
            fake.voucher = { kind: "pass", label: "Acme staff", off: "- £1.20" }
            mouseClick(child("voucherRemove"))
            compare(fake.calls, ["reward", "forget", "pass-off"])
        }

        function test_4_suggestionsAddOrOpenTheSheet() {
            fullBasket()
            open()
            const list = child("checkoutList")
            list.positionViewAtEnd()
            tryVerify(function() { return !E.polishing(test, scene) })
            mouseClick(child("suggestion.dip"))
            compare(fake.calls, ["add:dip"])
            mouseClick(child("suggestion.fries"))
            compare(sheetsFake.asked, ["item:fries"])
            compare(child("suggestionsHeading").text, Strings.t("you_might_like"))
        }

        function test_5_placingEndsOnTheDonePageThePayPageOrANotice() {
            fullBasket()
            const screen = open()
            screen.nameText = "Sam"
            mouseClick(child("placeOrder"))
            compare(fake.calls, ["place:Sam"])
            verify(!child("placeOrder").enabled)
            // A second tap while busy places nothing more.
            mouseClick(child("placeOrder"))
            compare(fake.calls, ["place:Sam"])
            // A refusal: the notice, the button back.
            fake.busy = false
            fake.failed("Kitchen closed")
            compare(child("checkoutNoticeText").text, "Kitchen closed")
            verify(child("placeOrder").enabled)
            look("kiosk-checkout-refused")
            // The pay-first road.
            fake.payAsked({ orderId: "", number: "", name: "Sam", amount: 4.5 })
            tryCompare(stack, "busy", false)
            compare(stack.currentItem.objectName, "payStandIn")
            compare(stack.currentItem.amount, 4.5)
            compare(stack.currentItem.orderId, "")
            compare(stack.depth, 2)
            stack.pop()
            tryCompare(stack, "busy", false)
            // The counter road: the done page in place of the checkout.
            open()
            fake.doneAsked({ number: "0042", offline: false, amount: 4.5, currency: "GBP", eatIn: true, paid: false,
                             cardUnconfirmed: false, cardReceipt: [] })
            tryCompare(stack, "busy", false)
            compare(stack.depth, 2)
            compare(stack.currentItem.objectName, "kioskDone")
            compare(child("doneNumber").text, "0042")
            compare(child("doneTotal").text, Strings.fill("total_amount", { amount: "£4.50" }))
            compare(child("doneDineMode").text, Strings.t("eat_in").toUpperCase())
            compare(child("doneWording").text, Strings.t("please_pay_counter"))
        }

        function test_5b_theOwnDonePageOutlivesTheCheckout() {
            fullBasket()
            stack.push(ownPagesComponent)
            tryCompare(stack, "busy", false)
            fake.doneAsked({ number: "0045", offline: true, amount: 0, currency: "GBP", eatIn: false, paid: true,
                             cardUnconfirmed: false, cardReceipt: [] })
            tryCompare(stack, "busy", false)
            compare(stack.depth, 2)
            compare(stack.currentItem.objectName, "kioskDone")
            // Its bindings still work once the checkout that asked for it has gone.
            compare(child("doneNumber").text, "0045")
            compare(child("doneWording").text, Strings.t("paid_thank_you"))
            Strings.language = "ar"
            compare(child("doneDineMode").text, "TAKEAWAY")
            Strings.language = "en"
            verify(child("doneOffline").visible)
            mouseClick(child("doneTapArea"), 20, 20)
            tryCompare(stack, "depth", 1)
        }

        function test_6_nameKeyboard() {
            fullBasket()
            const screen = open()
            mouseClick(child("nameField"))
            const keys = screen.nameKeyboard
            tryCompare(keys, "opened", true)
            compare(child("nameBoxText").text, Strings.t("name_for_the_order"))
            const cases = [
                { keys: ["M", "A", "R", "Y", "-", "J", "A", "N", "E"], name: "Mary-Jane" },
                { keys: ["A", "N", "N", "space", "S"], name: "Ann S" },
                { keys: ["O", "'", "N"], name: "O'n" }
            ]
            for (const c of cases) {
                mousePress(child("nameKey.backspace"))
                tryCompare(keys.typed, "text", "")
                mouseRelease(child("nameKey.backspace"))
                for (const k of c.keys)
                    mouseClick(child("nameKey." + k))
                compare(child("nameBoxText").text, c.name)
            }
            looks("kiosk-name-keyboard")
            tryCompare(keys, "opened", true)
            // At most 40 characters.
            for (let i = 0; i < 45; ++i)
                mouseClick(child("nameKey.B"))
            compare(keys.typed.text.length, 40)
            // Blanks only answer an empty name.
            mousePress(child("nameKey.backspace"))
            tryCompare(keys.typed, "text", "")
            mouseRelease(child("nameKey.backspace"))
            mouseClick(child("nameKey.space"))
            mouseClick(child("nameKey.done"))
            tryCompare(keys, "visible", false)
            compare(screen.nameText, "")
            // A name comes back; a dismissed sheet leaves the field as it was.
            mouseClick(child("nameField"))
            tryCompare(keys, "opened", true)
            for (const k of ["A", "N", "N"])
                mouseClick(child("nameKey." + k))
            mouseClick(child("nameKey.done"))
            tryCompare(keys, "visible", false)
            compare(screen.nameText, "Ann")
            compare(child("nameFieldText").text, "☺  Ann")
            mouseClick(child("nameField"))
            tryCompare(keys, "opened", true)
            mouseClick(child("nameKey.Z"))
            keys.close()
            tryCompare(keys, "visible", false)
            compare(screen.nameText, "Ann")
            // An app customer's first name is the name.
            fake.firstName = "Ann"
            compare(child("nameChip").visible, true)
        }

        function test_7_donePages() {
            const cases = [
                { name: "paid", args: { number: "0042", paid: true, amount: 4.5, eatIn: false },
                  slip: true, wording: "paid_thank_you" },
                { name: "counter", args: { number: "0043", amount: 12.25, eatIn: true },
                  slip: false, wording: "please_pay_counter" },
                { name: "offline", args: { number: "K003", offline: true, amount: 3 },
                  slip: true, wording: "please_pay_counter" },
                { name: "unconfirmed", args: { number: "0044", cardUnconfirmed: true, amount: 7.5 },
                  slip: false, wording: "card_unconfirmed_counter" }
            ]
            for (const c of cases) {
                init()
                doneFake.canPrint = c.slip
                doneFake.showCardButton = c.name === "paid"
                stack.push(doneComponent, Object.assign({ currency: "GBP" }, c.args))
                tryCompare(stack, "busy", false)
                compare(child("doneWording").text, Strings.t(c.wording), c.name)
                compare(child("doneNumber").text, c.args.number, c.name)
                compare(item("doneOffline") !== null, c.args.offline === true, c.name)
                compare(item("_PhotoInstead") !== null, c.slip, c.name)
                if (!c.args.eatIn)
                    compare(child("doneDineMode").text, "TAKEAWAY")
                looks("kiosk-done-" + c.name)
                if (c.slip) {
                    mouseClick(child("donePrint"))
                    compare(doneFake.calls, ["print"], c.name)
                    compare(child("donePrinting").text, Strings.t("receipt_printing"))
                }
                if (c.name === "paid") {
                    mouseClick(child("donePrintCard"))
                    compare(doneFake.calls, ["print", "card"])
                    Strings.language = "ar"
                    compare(child("doneDineMode").text, "TAKEAWAY")
                    Strings.language = "en"
                }
                // A tap anywhere else goes back to the first page.
                mouseClick(child("doneTapArea"), 20, 20)
                tryCompare(stack, "depth", 1)
                compare(doneFake.calls[doneFake.calls.length - 1], "done", c.name)
            }
        }
    }
}
