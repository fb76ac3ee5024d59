import QtQuick
import QtTest
import Tavrin.Core
import "elements.js" as E

Item {
    id: scene
    width: 900
    height: 800

    // A till screen with its table store.
    Item {
        id: till
        width: 400
        height: 100
        property QtObject tableStore: TestElements.newTableStore()
        LanConnectionStatusWidget {
            id: tillBadge
            showLabel: true
        }
    }

    // A screen without one.
    LanConnectionStatusWidget {
        id: bareBadge
        y: 200
    }

    // A screen over the till's own store, which C++ owns, made and let go by a test.
    Component {
        id: ownStoreScreen
        Item {
            property QtObject tableStore: TestElements.ownStore
            LanConnectionStatusWidget { objectName: "ownStoreBadge" }
        }
    }

    TestCase {
        name: "HubBadge"
        when: windowShown

        function win() { return scene.Window.window.contentItem }
        function shown(root, name) { return E.findShown(root, name) }

        function init() {
            TestSession.setLanOnly(false)
            TestSession.setMasterUrl("")
            till.tableStore.setHub(false, 0)
        }
        function cleanup() {
            tryVerify(function() { return shown(win(), "hubSheetTitle") === null })
        }

        // The badge finds the store above it; once the screen has gone and the collector has run, the store the
        // till owns still stands.
        function showAndLetGo() {
            const screen = ownStoreScreen.createObject(scene)
            const found = E.find(screen, "ownStoreBadge").store !== null
            screen.destroy()
            return found
        }
        function test_aStoreFoundAboveOutlivesTheScreenThatFoundIt() {
            verify(showAndLetGo())
            tryVerify(function() { wait(0); return !E.find(win(), "ownStoreBadge") })
            for (let i = 0; i < 3; ++i) {
                gc()
                wait(0)
            }
            verify(TestElements.ownStoreStands())
        }

        function test_withoutATableStoreItIsTheCloudUnlessLanOnly() {
            compare(bareBadge.form, "cloud")
            verify(shown(bareBadge, "hubBadgeDot") !== null)
            verify(shown(bareBadge, "hubBadgeLabel") === null)  // no label without showLabel
            TestSession.setLanOnly(true)
            compare(bareBadge.form, "alarm")
            compare(shown(bareBadge, "hubBadgeAlarm").text, "NO HUB")
        }

        function test_tillFormsFollowTheStore() {
            compare(tillBadge.form, "cloud")
            compare(shown(tillBadge, "hubBadgeLabel").text, "Cloud")
            TestSession.setLanOnly(true)
            till.tableStore.setHub(false, 3)
            compare(shown(tillBadge, "hubBadgeAlarm").text, "NOT SENDING · 3 waiting")
            till.tableStore.setHub(false, 0)
            compare(shown(tillBadge, "hubBadgeAlarm").text, "NO HUB")
            till.tableStore.setHub(true, 0)
            compare(tillBadge.form, "local")
            verify(shown(tillBadge, "hubBadgeSymbol") !== null)
            compare(shown(tillBadge, "hubBadgeLabel").text, "Local network")
        }

        function test_symbolCyclesItsColour() {
            till.tableStore.setHub(true, 0)
            const first = String(tillBadge.cycle)
            tryVerify(function() { return String(tillBadge.cycle) !== first })
            verify(tillBadge.phase >= 0 && tillBadge.phase <= 1)
        }

        function test_tapOpensTheSheetAsTheStateWasThen() {
            TestSession.setLanOnly(true)
            TestSession.setMasterUrl("ws://10.0.0.5:8787")
            till.tableStore.setHub(false, 2)
            mouseClick(shown(tillBadge, "hubBadgeTap"))
            tryVerify(function() { return shown(win(), "hubSheetTitle") !== null })
            compare(shown(win(), "hubSheetTitle").text, "Running on the cloud")
            compare(shown(win(), "hubSheetAddress").text, "ws://10.0.0.5:8787")
            compare(shown(win(), "hubSheetOver").text, "Cloud")
            mouseClick(shown(win(), "hubSheetClose"))
            tryVerify(function() { return shown(win(), "hubSheetTitle") === null })

            TestSession.setMasterUrl("")
            till.tableStore.setHub(true, 0)
            mouseClick(shown(tillBadge, "hubBadgeTap"))
            tryVerify(function() { return shown(win(), "hubSheetTitle") !== null })
            compare(shown(win(), "hubSheetTitle").text, "Running on the local network")
            compare(shown(win(), "hubSheetAddress").text, "Looking for one…")
            mouseClick(shown(win(), "hubSheetClose"))
        }
    }
}
