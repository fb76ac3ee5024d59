import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Core
import Tavrin.Checkout
import Tavrin.Solin
import "elements.js" as E

// With the application's own number pad in use, as on a till, nothing opens over the keys a screen asks for: the
// checkout's CASH leaves the note keys in view (cash is two taps: CASH, then a note), "Card not taken…" lies over
// no key of the pad it asks for, and the stand-alone set-up's code page waits for a tap before the pad opens. Each
// is checked by the look check, which fails a control that anything laid over the screen covers.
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

    StackView {
        id: stack
        anchors.fill: parent
        visible: depth > 0
    }
    Component {
        id: flowPage
        SolinRegisterFlow {}
    }

    TestCase {
        name: "KeysInView"
        when: windowShown

        function win() { return scene.Window.window }
        function shown(name) { return E.findShown(win().contentItem, name) }
        function showing(name) {
            let found = null
            tryVerify(function() { found = shown(name); return found !== null }, 5000, name)
            return found
        }
        function look(name) {
            const faults = Look.faults(scene, name)
            compare(faults.length, 0, name + ":\n    " + faults.join("\n    "))
        }
        // A turn of the event loop, after which a pad that was going to open has opened.
        function turned() {
            let turned = false
            Qt.callLater(function() { turned = true })
            tryVerify(function() { return turned })
        }
        function noPad() {
            turned()
            verify(!TouchKeyboard.open, "a number pad opened by itself")
            verify(shown("padTitle") === null, "a number pad opened by itself")
        }

        function openCheckout(device) {
            scene.checkout = null
            TestCheckout.closeAll()
            scene.checkout = TestCheckout.open({
                lines: [{ name: "Flat white", qty: 2, subtotal: 7.0, eatIn: false }],
                currency: "GBP", title: "Counter", eatIn: false
            }, device || {})
            showing("checkoutScreen")
            return scene.checkout
        }

        function initTestCase() {
            TouchKeyboard.installOwnNumberPad()
        }
        function cleanup() {
            scene.checkout = null
            TestCheckout.closeAll()
        }

        function test_cashIsTwoTapsCashThenANote() {
            const c = openCheckout()
            mouseClick(showing("keyCash"))
            const note = showing("quick10")
            noPad()
            look("keys-cash-notes")
            mouseClick(note)
            compare(showing("summaryHeadline").text, "Payment taken")
        }

        function test_cardNotTakenLeavesThePadInView() {
            const c = openCheckout({ terminal: "T1" })
            c.cardKey()
            showing("cardStatus")
            mouseClick(shown("cancelCard"))
            mouseClick(showing("cashInstead"))
            tryVerify(function() { return c.notice.indexOf("Card not taken.") === 0 }, 5000, "the notice")
            const notice = showing("checkoutNotice")
            const box = notice.mapToItem(null, 0, 0, notice.width, notice.height)
            for (const name of ["key1", "key0", "key00", "keyCash", "keyCard", "keyBack"]) {
                const key = shown(name)
                const k = key.mapToItem(null, 0, 0, key.width, key.height)
                verify(k.x >= box.x + box.width || box.x >= k.x + k.width || k.y >= box.y + box.height
                       || box.y >= k.y + k.height, "the notice lies over " + name)
            }
            look("keys-card-not-taken")
            // The keys it asks for take the amount and the cash.
            mouseClick(shown("key1"))
            mouseClick(shown("key0"))
            mouseClick(shown("keyCash"))
            compare(showing("summaryHeadline").text, "Payment taken")
        }

        // (Its page stays until the end: taken down while it holds the focus, it trips Qt 6.4 as the window goes.)
        function test_theCodePageWaitsForATap() {
            TestShell.solinSignOut()
            TestShell.resetCloud()
            const flow = stack.push(flowPage, {}, StackView.Immediate)
            const s = flow.state
            s.businessName = "Joe's Café"
            s.chooseKind("cafe")
            s.postcode = "l1 4dq"
            s.email = " joe@example.com "
            s.phone = "07700 900000"
            s.password = "eight ch"
            s.setTerms(true)
            TestShell.answer("POST", "/api/solin/register/start", 200,
                             JSON.stringify({ "registrationId": "r-1", "smsRequired": false }), 200)
            mouseClick(showing("solin.sendCodes"))
            showing("solin.step2")
            const boxes = showing("solin.emailCode")
            noPad()
            look("keys-code-page")
            // A tap on the boxes opens the pad for them.
            mouseClick(boxes)
            tryVerify(function() { return shown("padTitle") !== null }, 5000, "the pad opens on a tap")
            mouseClick(showing("padCancel"))
            tryVerify(function() { return !TouchKeyboard.open })
        }
    }
}
