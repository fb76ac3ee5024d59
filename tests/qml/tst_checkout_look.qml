import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Core
import Tavrin.Checkout
import "elements.js" as E

// The checkout's screens and dialogs under the look check (touch targets of 48 px, action text of 16 px, text
// contrast of 4.5:1), each written as a picture to build/screenshots/: the three layouts at 559, 560 and tall, the
// split bodies, and every dialog and sheet of a payment.
Item {
    id: scene
    width: 1280
    height: 800

    property QtObject checkout: null

    Loader {
        id: screenLoader
        anchors.fill: parent
        active: scene.checkout !== null
        sourceComponent: CheckoutScreen {
            checkout: scene.checkout
        }
    }

    TestCase {
        id: test
        name: "CheckoutLook"
        when: windowShown

        function win() { return scene.Window.window }
        function shown(name) { return E.findShown(win().contentItem, name) }

        function resize(w, h) {
            scene.width = w
            scene.height = h
            win().width = w
            win().height = h
            tryCompare(win(), "width", w)
            tryCompare(win(), "height", h)
            win().contentItem.width = w
            win().contentItem.height = h
        }

        // An item of a dialog or sheet, once it shows.
        function showing(name) {
            let found = null
            tryVerify(function() { found = shown(name); return found !== null }, 5000, name)
            return found
        }

        function look(name) {
            const faults = Look.faults(scene, name)
            compare(faults.length, 0, name + ":\n    " + faults.join("\n    "))
        }

        function open(inputs, device) {
            scene.checkout = null
            TestCheckout.closeAll()
            const base = {
                lines: [
                    { name: "Ribeye steak", qty: 1, subtotal: 24.5, eatIn: true, seat: 1, options: ["Medium rare"] },
                    { name: "Chips", qty: 3, subtotal: 10.0, eatIn: true, seat: 2, notes: ["+ cheese"] },
                    { name: "Sparkling water", qty: 2, subtotal: 5.0, eatIn: true, seat: 0 }
                ],
                currency: "GBP", title: "Table 12", eatIn: true, serviceAllowed: true, tableNumber: "12"
            }
            for (const k in inputs || {})
                base[k] = inputs[k]
            scene.checkout = TestCheckout.open(base, device || { serviceRate: 10 })
            tryVerify(function() { return shown("checkoutScreen") !== null })
            return scene.checkout
        }

        function cleanup() {
            scene.checkout = null
            TestCheckout.closeAll()
        }

        function test_layouts_data() {
            return [
                { tag: "checkout-narrow-559x800", w: 559, h: 800, bar: "chargeBar" },
                { tag: "checkout-wide-560x500", w: 560, h: 500, bar: "keyCash" },
                { tag: "checkout-wide-1280x800", w: 1280, h: 800, bar: "keyCash" },
                { tag: "checkout-tall-800x1000", w: 800, h: 1000, bar: "keyCash" },
                { tag: "checkout-tall-560x600", w: 560, h: 600, bar: "keyCash" }
            ]
        }
        function test_layouts(data) {
            resize(data.w, data.h)
            open()
            verify(shown(data.bar) !== null, data.bar)
            look(data.tag)
        }

        function test_splits_data() {
            return [
                { tag: "checkout-split-equal", mode: "equal", w: 1280, h: 800 },
                { tag: "checkout-split-seat", mode: "seat", w: 1280, h: 800 },
                { tag: "checkout-split-item", mode: "item", w: 1280, h: 800 },
                { tag: "checkout-split-item-tall", mode: "item", w: 800, h: 1000 },
                { tag: "checkout-split-custom", mode: "custom", w: 1280, h: 800 },
                { tag: "checkout-split-equal-narrow", mode: "equal", w: 480, h: 900 }
            ]
        }
        function test_splits(data) {
            resize(data.w, data.h)
            const c = open({ startMode: data.mode })
            if (data.mode === "item") {
                c.toggleUnit(1)
                c.toggleUnit(2)
            }
            if (data.mode === "equal")
                c.pickGuest(0)
            look(data.tag)
        }

        function test_tenderCashAndTip() {
            resize(1280, 800)
            const c = open()
            c.charge()
            showing("tender_cash")
            look("checkout-tender-sheet")
            mouseClick(showing("tenderClose"))
            tryVerify(function() { return shown("tender_cash") === null })
            c.press("7")
            c.tipKey()
            showing("tipChoice")
            look("checkout-tip-sheet")
            keyClick(Qt.Key_Escape)
            c.press("C")
            c.cashKey()
            showing("amountReceived")
            look("checkout-cash-dialog")
        }

        function test_summaryAndEmail() {
            resize(1280, 800)
            const c = open()
            c.press("5")
            c.press("0")
            c.cashKey()
            compare(showing("summaryHeadline").text, "Payment taken")
            look("checkout-summary-cash")
            mouseClick(shown("summaryEmail"))
            tryVerify(function() { return c.dialogs.question.kind === "email" }, 5000, "email asked")
            showing("emailField")
            look("checkout-email-dialog")
        }

        // A part payment's summary says what remains to pay, in its title and below.
        function test_partPaymentSummary() {
            resize(1280, 800)
            const c = open()
            c.press("5")
            c.cashKey()
            compare(showing("summaryTitle").text, "PART PAID · £38.45 STILL TO PAY")
            compare(showing("summaryHeadline").text, "Part payment taken")
            look("checkout-summary-part")
        }

        function test_cardOnTheMachine() {
            resize(1280, 800)
            const c = open({}, { terminal: "T1" })
            c.cardKey()
            tryCompare(showing("cardStatus"), "text", "Present the card on the machine\nMachine status: In progress")
            look("checkout-card-waiting")
            mouseClick(shown("cancelCard"))
            showing("tryAgain")
            look("checkout-card-failed")
        }

        function test_cardByHandAndPicker() {
            resize(1280, 800)
            const c = open()
            c.cardKey()
            showing("paymentTaken")
            look("checkout-card-by-hand")
            const m = open({}, { role: "mobile-till" })
            m.cardKey()
            showing("pickerRefresh")
            look("checkout-card-picker")
        }

        function test_discounts() {
            resize(1280, 800)
            const c = open({}, { serviceRate: 10, discountRules: [{ name: "Locals", percent: 10 }] })
            c.applyDiscount()
            showing("discountScan")
            look("checkout-discount-sheet")
            keyClick(Qt.Key_Escape)
            c.askPeople()
            showing("peopleField")
            look("checkout-people-dialog")
        }
    }
}
