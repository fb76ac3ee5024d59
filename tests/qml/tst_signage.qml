import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Core
import Tavrin.Signage
import "elements.js" as E

// The signage screen at 1920 x 1080 over a stand-in of its state: "Loading…" and the empty text, dish adverts
// with their price cards rotating each for its own time, a preparing and a ready call over the ordered dish's
// picture with "+3 waiting", and the long press that asks for the venue code when the session holds one. Each is
// checked for the touch look (48 px, 4.5:1; the dim "Loading…" and empty texts at 38 % white are the screen's own
// colour) and its picture written to build/screenshots/.
Item {
    id: scene
    width: 1920
    height: 1080

    readonly property string picture: Qt.resolvedUrl("../solin_screens/pictures/ready-signed-in.png")
    readonly property string picture2: Qt.resolvedUrl("../solin_screens/pictures/signin-error.png")

    QtObject {
        id: fake
        property bool loading: false
        property var slides: []
        property var mine: ({})
        property bool holdsCall: false
        property string heldImage: ""
        property var heldItem: ({})
        property int blinkSeconds: 60
        property int waiting: 0
        property string fit: "cover"
        property double blinkLeft: 0
        property int adverts: 0
        property var presses: []
        function advanceAdvert() { return adverts++ }
        function blinkLeftMs() { return blinkLeft }
        function money(amount) { return "£" + amount.toFixed(2) }
        function noteLongPress(what) { presses = presses.concat([what]) }
    }

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: SignageScreen {
            signage: fake
        }
    }

    TestCase {
        name: "Signage"
        when: windowShown

        function item(name) { return E.findShown(scene, name) }
        function child(name) {
            let found = null
            tryVerify(function() { found = item(name); return found !== null }, 5000, name)
            return found
        }
        // The dim texts are the screen's own 38 % white: the one named exception to the contrast rule.
        function look(name) {
            // The cross-fade over: each layer shown whole or not at all.
            tryVerify(function() {
                const a = item("signageLayerA"), b = item("signageLayerB")
                return (a === null || a.opacity === 1) && (b === null || b.opacity === 1)
            }, 5000, name + ": the cross-fade ends")
            const faults = Look.faults(scene, name).filter(f => f.indexOf("Loading…") < 0
                                                              && f.indexOf("Nothing to show yet") < 0)
            compare(faults.length, 0, name + ":\n    " + faults.join("\n    "))
        }
        function slide(id, url, seconds, price, was) {
            const item = id === "" ? null : { id: id, name: "Dish " + id + " with a long name", price: price }
            if (item && was !== undefined)
                item.wasPrice = was
            return { url: url, key: url + "|" + id, dwellMs: seconds * 1000, item: item }
        }
        function reset() {
            fake.loading = false
            fake.holdsCall = false
            fake.mine = {}
            fake.heldImage = ""
            fake.heldItem = {}
            fake.waiting = 0
            fake.blinkLeft = 0
            fake.slides = []
        }
        function init() {
            reset()
            TestSession.setSubdomain("corner-cafe")
            TestSession.setUnlockHash("")
        }

        function test_1_loadingThenNothingToShow() {
            fake.loading = true
            compare(child("signageEmpty").text, "Loading…")
            verify(item("signageCallCard") === null)
            look("signage-loading")
            fake.loading = false
            verify(child("signageEmpty").text.indexOf("Nothing to show yet.\n") === 0)
            look("signage-empty")
        }

        function test_2_dishAdvertsRotateWithTheirPriceCards() {
            fake.slides = [slide("a", scene.picture, 2, 6.5, 8), slide("b", scene.picture2, 2, 4, 4)]
            tryCompare(child("signageScreen"), "rotating", true)
            compare(child("signageScreen").rotationMs, 2000)
            // Once the fade is over, one price card is left: the shown dish's.
            tryVerify(function() { return E.texts(scene, "pricePrice").length === 1 }, 5000)
            compare(E.texts(scene, "pricePrice"), ["£6.50"])
            compare(E.texts(scene, "priceWas"), ["£8.00"])
            look("signage-advert")
            const before = fake.adverts
            tryVerify(function() { return fake.adverts === before + 1 }, 5000)
            // One slide left: it stays, with no timer.
            fake.slides = [slide("a", scene.picture, 2, 6.5)]
            child("signageScreen").restart()
            compare(child("signageScreen").rotating, false)
        }

        function test_3_aHeldCallOverTheDishPicture() {
            fake.slides = [slide("a", scene.picture, 60, 6.5), slide("", scene.picture2, 60)]
            fake.mine = { orderNumber: "CROW-42", callNumber: "42", status: "preparing", ready: false,
                          signature: "CROW-42:preparing" }
            fake.heldImage = scene.picture2
            fake.heldItem = { id: "b", name: "Dish b", price: 4 }
            fake.waiting = 3
            fake.holdsCall = true
            compare(child("callNumber").text, "42")
            compare(child("callState").text, "PREPARING")
            compare(child("callWaiting").text, "+3 waiting")
            tryVerify(function() { return item("priceName") === null }, 5000, "no price card under a call")
            look("signage-call-preparing")
            // Ready, with its pulse time over: a steady plate.
            fake.mine = { orderNumber: "CROW-42", callNumber: "42", status: "ready", ready: true,
                          signature: "CROW-42:ready" }
            fake.waiting = 0
            compare(child("callState").text, "READY")
            verify(item("callWaiting") === null)
            compare(child("signageCallCard").pulsing, false)
            look("signage-call-ready")
            // A call that has just turned ready breathes until its pulse time is over.
            fake.blinkLeft = 300
            fake.mine = { orderNumber: "CROW-43", callNumber: "43", status: "ready", ready: true,
                          signature: "CROW-43:ready" }
            compare(child("signageCallCard").pulsing, true)
            tryCompare(child("signageCallCard"), "pulsing", false, 5000)
            compare(child("signageCallCard").pulse, 0)
        }

        function test_4_theLongPressAsksForTheVenueCodeWhenTheSessionHoldsOne() {
            fake.slides = [slide("a", scene.picture, 60, 6.5)]
            TestSession.setUnlockHash(TestElements.unlockHash("2468", "corner-cafe"))
            fake.presses = []
            const area = child("signageLongPress")
            mousePress(area, 500, 500)
            tryVerify(function() { return item("unlockMessage") !== null }, 5000)
            mouseRelease(area, 500, 500)
            compare(fake.presses, ["askCode"])
            look("signage-unlock")
            for (const k of "2468")
                mouseClick(child("unlockKey" + k))
            mouseClick(child("unlockOk"))
            tryVerify(function() { return item("setupScreen") !== null }, 5000)
            compare(fake.presses, ["askCode", "setupAfterCode"])
            stack.pop()
            tryVerify(function() { return item("setupScreen") === null }, 5000)
            tryCompare(stack, "busy", false)

            // Without a venue code the long press opens the device setup at once.
            TestSession.setUnlockHash("")
            fake.presses = []
            const again = child("signageLongPress")
            mousePress(again, 500, 500)
            tryVerify(function() { return item("setupScreen") !== null }, 5000)
            mouseRelease(again, 500, 500)
            compare(fake.presses, ["setup"])
            stack.pop()
            tryVerify(function() { return item("setupScreen") === null }, 5000)
            tryCompare(stack, "busy", false)
        }
    }
}
