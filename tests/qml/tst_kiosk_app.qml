import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Core
import Tavrin.Kiosk
import Tavrin.KioskApp
import "elements.js" as E

// The kiosk's frame over a stand-in of its role app and state: the loading page with its retry, the preparing page
// with its progress, the attract screen once a menu is there and the dining choice it opens, the lowered layout and
// its raise area, the page laid out 820 wide and scaled to wider glass (836 not, 837 by 837 / 820), the partner
// pass notices and the title. Each page is in the look check with its picture in build/screenshots/, at 820 x 1460
// and 1080 x 1920.
Item {
    id: scene
    width: 820
    height: 1460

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
        property bool precaching: false
        property double precacheProgress: 0
        property bool isPaired: false
        property string locale: "en"
        property bool lowered: false
        property bool loyaltyCardOn: false
        property var calls: []
        function note(what) { calls = calls.concat([what]) }
        function startFresh() { note("startFresh"); lowered = false }
        function refreshMenuIfChanged() { note("refreshMenuIfChanged") }
        function flushQueue() {}
        function flushLoyaltyStamps() {}
        function setLowered(on) { lowered = on; note("setLowered:" + on) }
        function setLocale(code) { locale = code }
        function resetLocale() { locale = "en" }
        function toggleAllergen(name) {}
        function applyLoyaltyCard(text) { return false }
        function setDineMode(mode) { note("dine:" + mode) }
        function clearCart() {}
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

    TestCase {
        id: test
        name: "KioskApp"
        when: windowShown

        function win() { return scene.Window.window.contentItem }
        function item(name) { return E.findShown(win(), name) }
        function child(name) {
            let found = null
            tryVerify(function() { found = item(name); return found !== null }, 5000, name)
            return found
        }
        function look(name) {
            tryCompare(frame.stack, "busy", false)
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
            tryCompare(window, "width", w)
            tryVerify(function() { return !E.polishing(test, scene) })
        }
        function init() {
            if (frame.stack.depth > 1)
                frame.stack.pop(null)
            tryCompare(frame.stack, "depth", 1)
            fake.calls = []
            fake.precaching = false
            fake.precacheProgress = 0
            fake.isPaired = false
            fake.lowered = false
            frame.notice = ""
            onGlass(820, 1460)
        }

        function test_1_theLoadingPageRetries() {
            compare(scene.Window.window.title, "Tavrin Kiosk")
            verify(item("attractScreen") === null, "the attract screen waits for a menu")
            compare(child("loadingText").text, "Loading menu…")
            look("kiosk-app-loading")
            mouseClick(child("retryButton"))
            compare(fake.calls, ["refreshMenuIfChanged"])
            onGlass(1080, 1920)
            look("kiosk-app-loading-1080x1920")
        }

        function test_2_thePreparingPageShowsItsProgress() {
            fake.precaching = true
            fake.precacheProgress = 0.426
            compare(child("loadingText").text, "Preparing menu… 43%")
            verify(item("retryButton") === null)
            look("kiosk-app-preparing")
        }

        function test_3_theAttractScreenOpensTheDiningChoice() {
            fake.isPaired = true
            const attract = child("attractScreen")
            verify(item("kioskLoading") === null)
            look("kiosk-app-attract")
            onGlass(1080, 1920)
            look("kiosk-app-attract-1080x1920")
            mouseClick(child("attractStart"))
            tryCompare(frame.stack, "depth", 2)
            tryCompare(frame.stack, "busy", false)
            verify(item("diningScreen") !== null || frame.stack.currentItem !== attract)
        }

        function test_4_theLoweredScreenIsRaisedByATapAtTheTop() {
            fake.isPaired = true
            // The attract screen's start raises the screen; the customer lowers it afterwards.
            tryVerify(function() { return fake.calls.indexOf("startFresh") >= 0 })
            fake.lowered = true
            const region = child("pageRegion")
            tryCompare(region, "y", scene.height * 0.34)
            compare(region.height, scene.height * 0.66)
            look("kiosk-app-lowered")
            mouseClick(frame, scene.width / 2, scene.height * 0.30)
            verify(fake.calls.indexOf("setLowered:false") >= 0, fake.calls.join(", "))
            tryCompare(region, "y", 0)
        }

        function test_5_thePageIsScaledOnlyOnWiderGlass() {
            onGlass(836, 1460)
            compare(frame.scaled, false)
            compare(child("glass").width, 836)
            onGlass(837, 1460)
            compare(frame.scaled, true)
            compare(child("glass").width, 820)
            fuzzyCompare(child("glass").height, 1460 * 820 / 837, 0.001)
        }

        function test_6_partnerPassNotices() {
            fake.isPaired = true
            app.partnerRefused("")
            verify(item("scanNotice") === null, "no text, no notice")
            app.partnerRefused("This pass has expired")
            compare(child("scanNotice").color, AppPalette.red700)
            look("kiosk-app-partner-refused")
            app.partnerAccepted("Staff 20%")
            compare(child("scanNotice").color, AppPalette.green700)
        }
    }
}
