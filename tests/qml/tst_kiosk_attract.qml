import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Core
import Tavrin.Kiosk
import "elements.js" as E

// The attract screen and the dining choice at the kiosk's portrait size (820 x 1460) over a stand-in of the kiosk's
// state, its timers moved on the test clock: the reset at each start and return, the slideshow once a second
// picture comes, attract → dining → order page, 45 s back from the dining choice (a touch at 44 s gives another
// 45), the language back to English after 45 s unless an order started, the hidden hold (2.9 s starts an order,
// 3 s opens the setup, after the venue code when the session holds one), a loyalty card read by the screen and an
// answer that comes after the screen has gone, the lowered screen and the voucher square. Each page is in the look
// check with its picture in build/screenshots/, also in Arabic and at 1080 x 1920.
Item {
    id: scene
    width: 820
    height: 1460

    readonly property string picture: Qt.resolvedUrl("../solin_screens/pictures/ready-signed-in.png")
    readonly property string picture2: Qt.resolvedUrl("../solin_screens/pictures/signin-error.png")

    QtObject {
        id: fake
        property var items: []
        property int queuedCount: 0
        property string branchName: "Corner Cafe"
        property string firstName: ""
        property var avoidAllergens: []
        property string loyaltyCardName: "Coffee Card"
        property bool rewardReady: false
        property double voucherAmount: 0
        property bool lowered: false
        property string dineMode: "takeaway"
        property var calls: []
        property var loyaltyAnswer: true
        function note(what) { calls = calls.concat([what]) }
        function startFresh() {
            note("startFresh")
            avoidAllergens = []
            lowered = false
            Strings.language = "en"
        }
        function refreshMenuIfChanged() { note("refreshMenuIfChanged") }
        function flushQueue() { note("flushQueue") }
        function flushLoyaltyStamps() { note("flushLoyaltyStamps") }
        function setLowered(on) { lowered = on; note("setLowered:" + on) }
        function setLocale(code) { Strings.language = code; note("setLocale:" + code) }
        function resetLocale() { Strings.language = "en"; note("resetLocale") }
        function toggleAllergen(name) { avoidAllergens = KioskScreens.toggledAllergen(avoidAllergens, name) }
        function applyLoyaltyCard(text) { note("loyalty:" + text); return loyaltyAnswer }
        function setDineMode(mode) { dineMode = mode; note("dine:" + mode) }
        function clearCart() { note("clearCart") }
    }

    QtObject {
        id: sheets
        property var answer: false
        property var asked: []
        function showCardSheet() { asked = asked.concat(["card"]); return answer }
        function showVoucherSheet() { asked = asked.concat(["voucher"]); return answer }
        function showVoucherAccepted(amount) { asked = asked.concat(["voucherAccepted"]) }
        function showLoyaltyAccepted() { asked = asked.concat(["loyaltyAccepted"]) }
        function showLoyaltyRewardDialog() { asked = asked.concat(["reward"]); return true }
    }

    Component {
        id: orderPageComponent
        Rectangle {
            objectName: "orderPage"
            property QtObject kiosk: null
            color: AppTheme.background
        }
    }

    Component {
        id: dining
        DiningScreen {
            orderPage: orderPageComponent
        }
    }

    // Drawn at the design width and scaled to the glass as the kiosk's frame does: one scale over 820 wide.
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
            initialItem: AttractScreen {
                id: attract
                kiosk: fake
                sheets: sheets
                diningPage: dining
            }
        }
    }

    SignalSpy {
        id: started
        target: attract
        signalName: "orderStarted"
    }
    SignalSpy {
        id: setupSteps
        target: attract
        signalName: "setupOpened"
    }

    TestCase {
        id: test
        name: "KioskAttract"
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
            // The pictures' fade over: each layer shown whole or not at all.
            tryVerify(function() {
                const a = item("attractPictureA"), b = item("attractPictureB")
                return (a === null || a.opacity === 0 || a.opacity === 1)
                    && (b === null || b.opacity === 0 || b.opacity === 1)
            }, 5000, name + ": the cross-fade ends")
            const faults = Look.faults(scene, name)
            compare(faults.length, 0, name + ":\n    " + faults.join("\n    "))
        }
        function home() {
            if (stack.depth > 1)
                stack.pop(null)
            tryCompare(stack, "busy", false)
            tryCompare(stack, "depth", 1)
        }
        function init() {
            home()
            glass.scale = 1
            fake.items = []
            fake.calls = []
            fake.loyaltyAnswer = true
            fake.queuedCount = 0
            fake.firstName = ""
            fake.rewardReady = false
            sheets.answer = false
            sheets.asked = []
            attract.loyaltyCardOn = false
            Strings.language = "en"
            TestSession.setSubdomain("corner-cafe")
            TestSession.setUnlockHash("")
            started.clear()
            setupSteps.clear()
        }
        function cleanupTestCase() { Strings.language = "en" }
        // The window at another size, the pages scaled to it from their 820 wide design as the kiosk's frame does.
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
        // Moves the test clock on and lets a deadline look at it.
        function after(ms, deadline) {
            TestClock.advance(ms)
            deadline.check()
        }

        function test_1_startResetsTheKiosk() {
            // The screen's own start ran once it was shown; a fresh start is asked again here.
            fake.calls = []
            attract.start()
            compare(fake.calls, ["startFresh", "refreshMenuIfChanged", "flushQueue", "flushLoyaltyStamps"])
            compare(child("attractStart.label").text, "Start Order")
            compare(child("attractShopName").text, "Corner Cafe")
            verify(item("attractDots") === null, "no dots without pictures")
            compare(attract.slideshow.active, false)
            fake.queuedCount = 2
            compare(child("attractQueued").text, "2 order(s) queued — will sync when online")
            look("kiosk-attract")
            Strings.language = "ar"
            look("kiosk-attract-ar")
            Strings.language = "en"
            onGlass(1080, 1920)
            look("kiosk-attract-1080x1920")
            onGlass(1440, 2560)
            look("kiosk-attract-1440x2560")
            onGlass(820, 1460)
        }

        function test_2_theSlideshowStartsWithASecondPicture() {
            fake.items = [{ image: scene.picture, isFeatured: false }]
            compare(attract.pictures, [scene.picture])
            compare(attract.slideshow.active, false)
            fake.items = [{ image: scene.picture, isFeatured: false }, { image: scene.picture2, isFeatured: true }]
            // The featured picture comes first.
            compare(attract.pictures, [scene.picture2, scene.picture])
            tryCompare(attract.slideshow, "active", true)
            const before = attract.pictureIndex
            after(5999, attract.slideshow)
            compare(attract.pictureIndex, before)
            after(1, attract.slideshow)
            compare(attract.pictureIndex, (before + 1) % 2)
            compare(child("attractDots").children.length - 1, 2)
            // The picture in front has loaded and faded in.
            tryVerify(function() {
                const front = E.find(win(), attract.aFront ? "attractPictureA" : "attractPictureB")
                return front.status === Image.Ready && front.opacity === 1
            }, 5000)
            look("kiosk-attract-pictures")
        }

        function test_3_attractToDiningToOrderAndBack() {
            mouseClick(child("attractStart"))
            tryCompare(stack, "depth", 2)
            tryCompare(stack, "busy", false)
            compare(stack.currentItem.objectName, "diningScreen")
            compare(attract.slideshow.active, false)
            compare(E.texts(win(), "kioskHeadingText")[0], "WHERE WILL YOU BE\nEATING TODAY?")
            look("kiosk-dining")
            Strings.language = "ar"
            look("kiosk-dining-ar")
            Strings.language = "en"
            onGlass(1080, 1920)
            look("kiosk-dining-1080x1920")
            onGlass(820, 1460)
            fake.calls = []
            mouseClick(child("doorEatIn"))
            tryCompare(stack, "depth", 3)
            compare(fake.calls, ["dine:eatIn", "clearCart"])
            compare(stack.currentItem.objectName, "orderPage")
            // Back to the dining choice and the other door: the basket emptied again, the mode switched.
            stack.pop()
            tryCompare(stack, "busy", false)
            fake.calls = []
            mouseClick(child("doorTakeaway"))
            tryCompare(stack, "depth", 3)
            compare(fake.calls, ["dine:takeaway", "clearCart"])
            // Starting again pops to the attract screen, which resets the kiosk.
            fake.calls = []
            home()
            compare(fake.calls, ["startFresh", "refreshMenuIfChanged", "flushQueue"])
        }

        function test_4_diningGoesBackAfter45SecondsWithoutATouch() {
            mouseClick(child("attractHeroTap"))
            tryCompare(stack, "depth", 2)
            tryCompare(stack, "busy", false)
            const page = stack.currentItem
            after(44000, page.idle)
            compare(stack.depth, 2)
            // A touch at 44 s gives another full 45 s.
            mousePress(page, 400, 100)
            mouseRelease(page, 400, 100)
            after(44000, page.idle)
            compare(stack.depth, 2)
            fake.calls = []
            after(1000, page.idle)
            tryCompare(stack, "depth", 1)
            tryCompare(stack, "busy", false)
            compare(fake.calls.indexOf("startFresh") >= 0, true)
        }

        function test_5_languageBackToEnglishWhileNobodyStarts() {
            mouseClick(child("attractLanguageButton"))
            look("kiosk-language")
            mouseClick(child("language.de"))
            compare(Strings.language, "de")
            tryCompare(attract.languageTimer, "active", true)
            // German headlines are the screen texts, whatever the brand says.
            compare(child("attractHeadline1").text, Strings.t("order_here"))
            look("kiosk-attract-de")
            after(44999, attract.languageTimer)
            compare(Strings.language, "de")
            after(1, attract.languageTimer)
            compare(Strings.language, "en")
            compare(fake.calls.indexOf("resetLocale") >= 0, true)

            // Deutsch and an order started: the language stays for that order.
            mouseClick(child("attractLanguageButton"))
            mouseClick(child("language.de"))
            tryCompare(attract.languageTimer, "active", true)
            mouseClick(child("attractStart"))
            tryCompare(stack, "depth", 2)
            fake.calls = []
            after(45000, attract.languageTimer)
            compare(Strings.language, "de")
            compare(fake.calls.indexOf("resetLocale"), -1)
            home()  // startFresh returns the kiosk to English

            // Choosing English cancels a running timer and starts none.
            mouseClick(child("attractLanguageButton"))
            mouseClick(child("language.fr"))
            tryCompare(attract.languageTimer, "active", true)
            mouseClick(child("attractLanguageButton"))
            mouseClick(child("language.en"))
            tryCompare(attract.languageTimer, "active", false)
        }

        function test_6_theHiddenHold() {
            const card = child("attractLogoCard")
            // 2.9 s is a tap: an order starts.
            mousePress(card, 20, 20)
            TestClock.advance(2900)
            mouseRelease(card, 20, 20)
            tryCompare(stack, "depth", 2)
            compare(setupSteps.count, 0)
            home()
            // 3 s opens the setup.
            mousePress(card, 20, 20)
            after(3000, attract.hold)
            mouseRelease(card, 20, 20)
            tryVerify(function() { return item("setupScreen") !== null }, 5000)
            compare(setupSteps.signalArguments[0][0], "setup")
            compare(started.count, 1)
            home()
            // With a venue code the unlock sheet asks for it first, and only the right code opens the setup.
            TestSession.setUnlockHash(TestElements.unlockHash("2468", "corner-cafe"))
            setupSteps.clear()
            mousePress(card, 20, 20)
            after(3000, attract.hold)
            mouseRelease(card, 20, 20)
            tryVerify(function() { return item("unlockMessage") !== null }, 5000)
            verify(item("setupScreen") === null)
            look("kiosk-attract-unlock")
            for (const k of "2468")
                mouseClick(child("unlockKey" + k))
            mouseClick(child("unlockOk"))
            tryVerify(function() { return item("setupScreen") !== null }, 5000)
            compare(setupSteps.count, 2)
            compare(setupSteps.signalArguments[0][0], "askCode")
            compare(setupSteps.signalArguments[1][0], "setupAfterCode")
        }

        function test_7_aLoyaltyCardReadByTheScreen() {
            attract.forceActiveFocus()
            // With the loyalty card off the scan is dropped.
            keyClick("A")
            for (const c of "ZEVERIZIRAZ:MEMBER42")
                keyClick(c)
            keyClick(Qt.Key_Return)
            compare(fake.calls.filter(c => c.indexOf("loyalty:") === 0), [])
            attract.loyaltyCardOn = true
            // Tab and other control keys are skipped; the text is trimmed.
            keyClick(Qt.Key_Tab)
            attract.forceActiveFocus()
            for (const c of "ZEVERIZIRAZ:MEMBER42 ")
                keyClick(c)
            keyClick(Qt.Key_Enter)
            tryVerify(function() { return stack.depth === 2 }, 5000)
            compare(fake.calls.filter(c => c.indexOf("loyalty:") === 0), ["loyalty:ZEVERIZIRAZ:MEMBER42"])
            compare(sheets.asked, ["loyaltyAccepted"])
            home()
            // A refused card keeps the customer on the attract screen; a text that is no card is not sent.
            fake.loyaltyAnswer = false
            attract.forceActiveFocus()
            for (const c of "ZEVERIZIRAZ:MEMBER42")
                keyClick(c)
            keyClick(Qt.Key_Return)
            for (const c of "hello")
                keyClick(c)
            keyClick(Qt.Key_Return)
            compare(fake.calls.filter(c => c.indexOf("loyalty:") === 0).length, 2)
            compare(stack.depth, 1)
            compare(attract.scanBuffer, "")
            // A scan keeps its first 200 characters.
            for (let i = 0; i < 205; ++i)
                keyClick("7")
            compare(attract.scanBuffer.length, 200)
            keyClick(Qt.Key_Return)
            compare(attract.scanBuffer, "")
        }

        function test_8_aScanAnsweredAfterTheScreenHasGoneChangesNothing() {
            let resolve = null
            fake.loyaltyAnswer = new Promise(function(r) { resolve = r })
            const page = dyingAttract.createObject(scene, { kiosk: fake, loyaltyCardOn: true })
            const spy = signalSpy.createObject(scene, { target: page, signalName: "orderStarted" })
            page.forceActiveFocus()
            for (const c of "ZEVERIZIRAZ:MEMBER42")
                keyClick(c)
            keyClick(Qt.Key_Return)
            const watch = holder.createObject(scene, { held: page })
            page.destroy()
            tryVerify(function() { return watch.held === null })
            sheets.asked = []
            resolve(true)
            // The answer is handled after a turn of the promise queue; nothing of the gone screen is touched.
            const settled = new Promise(function(r) { r() })
            let done = false
            settled.then(function() { done = true })
            tryVerify(function() { return done })
            compare(spy.count, 0)
            compare(sheets.asked, [])
        }

        function test_9_loweredAndTheSquare() {
            mouseClick(child("attractLower"))
            tryCompare(stack, "depth", 2)
            compare(fake.lowered, true)
            home()
            // The voucher square starts the order whether or not a voucher was accepted.
            mouseClick(child("attractSquare"))
            tryCompare(stack, "depth", 2)
            compare(sheets.asked, ["voucher"])
            home()
            // With the loyalty card on, "Voucher code" starts it only for an accepted voucher.
            attract.loyaltyCardOn = true
            sheets.asked = []
            mouseClick(child("attractVoucherCode"))
            compare(sheets.asked, ["voucher"])
            compare(stack.depth, 1)
            sheets.answer = true
            mouseClick(child("attractVoucherCode"))
            tryCompare(stack, "depth", 2)
            compare(sheets.asked, ["voucher", "voucher", "voucherAccepted"])
            home()
            look("kiosk-attract-loyalty")
        }
    }

    Component {
        id: dyingAttract
        AttractScreen {
            width: scene.width
            height: scene.height
            z: -1
        }
    }
    Component {
        id: holder
        QtObject {
            property QtObject held: null
        }
    }
    Component {
        id: signalSpy
        SignalSpy {}
    }
}
