import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Core
import Tavrin.Shell
import Tavrin.Terminal
import "elements.js" as E

// The till's diagnostics as staff reach them, on a real till over the shell bench and its fake cloud: this device's
// printer screen (no printer, one added by address, the search's results, sharing) with its dialogs; the live log
// from the rail's "Settings" caption (filtered, empty, the hub bar with its chips) and from the checkout's pad; and
// the Cold tab (all fine, out of range, no key, a failed read). The look check runs on each and writes its picture.
Item {
    id: scene
    width: 1280
    height: 800

    property QtObject app: null

    Loader {
        id: till
        anchors.fill: parent
        active: false
        sourceComponent: TerminalRoleApp {
            app: scene.app
        }
    }

    readonly property var menuMessage: ({
        menuVersion: "v1", imageVersion: "1",
        menu: { categories: [{ _id: "c1", name: "Drinks" }], items: [{ _id: "i1", name: "Cola", price: 2.5, categoryId: "c1" }] },
        staff: [{ _id: "s1", name: "Ana", role: "staff" }, { _id: "m1", name: "Bo", role: "manager" }]
    })

    function sensor(name, state, temperature, minutesAgo, extra) {
        // The bench's clock stands at 12:00 on the 2nd of March 2026.
        const at = Qt.formatDateTime(new Date(2026, 2, 2, 12, -minutesAgo), "yyyy-MM-ddThh:mm:ss")
        const s = { mac: "aa:" + name, name: name, temperature: temperature, at: at,
                    history: [3.2, 3.4, 3.1, 3.9, 4.2, 3.8, 3.6] }
        if (state !== "")
            s.state = state
        for (const k in (extra || {}))
            s[k] = extra[k]
        return s
    }

    TestCase {
        id: test
        name: "Diagnostics"
        when: windowShown

        function win() { return scene.Window.window }
        function item(name) { return E.findShown(win().contentItem, name) }
        function child(name) {
            let found = null
            tryVerify(function() { found = item(name); return found !== null }, 5000, name)
            return found
        }
        function look(name) {
            const faults = Look.faults(scene, name)
            compare(faults.length, 0, name + ":\n    " + faults.join("\n    "))
        }
        function tabs() { return child("posTabs").tabsState }
        function navigator() { return E.find(win().contentItem, "terminalRoleApp") }
        function settled() {
            const nav = E.find(win().contentItem, "tillNavigator")
            tryVerify(function() { return !nav.busy })
        }
        // An item of a dialog over the screen.
        function dialog(name) { return child(name) }
        // Scrolls the printer screen so that the item is in view.
        function shown(name) {
            const found = child(name)
            const body = child("printer.body")
            const at = found.mapToItem(body.contentItem, 0, 0)
            if (at.y < body.contentY || at.y + found.height > body.contentY + body.height)
                body.contentY = Math.max(0, Math.min(at.y - 24, body.contentHeight - body.height))
            return found
        }
        // The dialog with an item of that name has gone.
        function closed(name) { tryVerify(function() { return item(name) === null }, 5000, name + " closed") }

        function init() {
            TestManager.setSignedIn(false)
            TestShell.unpair()
            verify(TestShell.pairAs("pos"))
            TestShell.answer("GET", "/api/device/table-defs", 200, "[]")
            TestShell.answer("GET", "/api/device/known-printers", 200, "[]")
            TestShell.answer("GET", "/api/device/sensors", 200, JSON.stringify({ sensors: [] }))
            TestShell.answer("POST", "/api/device/me/share-printer", 200, "{}")
            TestShell.answer("POST", "/api/device/me/print-arrivals", 200, "{}")
        }
        function startTill() {
            TestTill.clearPrinters()
            scene.app = TestTill.start()
            verify(scene.app !== null)
            verify(TestTill.offerMenu(scene.menuMessage))
            till.active = true
            child("posTabs")
        }

        function cleanup() {
            for (let i = 0; i < 4; ++i) {
                if (!(item("confirmTitle") || item("printerAddress.ip") || item("printerWidth.80")
                      || item("printerList.list")))
                    break
                keyClick(Qt.Key_Escape)
            }
            till.active = false
            TestTill.clearShift()
            TestTill.stop()
            scene.app = null
        }

        // --- this device's printer ------------------------------------------------------------------------------

        function printerScreen() {
            navigator().openPage(Qt.resolvedUrl("qrc:/Tavrin/Diagnostics/DevicePrinterScreen.qml"), { app: scene.app })
            const screen = child("devicePrinterScreen")
            tryVerify(function() { return screen.printer.ready && !screen.printer.loading })
            settled()
            return screen
        }

        function test_lookPrinterNone() {
            startTill()
            printerScreen()
            child("printer.none")
            look("printer-none")
        }

        function test_lookPrinterAddedByAddressAndSharing() {
            startTill()
            const screen = printerScreen()
            mouseClick(shown("printer.addByAddress"))
            const ip = dialog("printerAddress.ip")
            compare(child("printerAddress.port").text, "9100")
            ip.text = "127.0.0.1"
            child("printerAddress.port").text = String(TestTill.networkPrinterPort())
            look("printer-dialog-address")
            mouseClick(child("printerAddress.use"))
            closed("printerAddress.ip")
            tryVerify(function() { return item("printer.entry_0") !== null })
            compare(child("printer.entry_0.name").text, "127.0.0.1:" + TestTill.networkPrinterPort())
            compare(child("printer.entry_0.detail").text, "80mm")
            tryCompare(child("printerNoticeText"), "text", "127.0.0.1 is this device's printer")
            look("printer-configured")
            mouseClick(shown("printer.entry_0.test"))
            tryCompare(child("printerNoticeText"), "text", "Test sent")
            mouseClick(shown("printer.share.touch"))
            tryCompare(child("printer.share.line"), "text",
                       "Other devices on the shop network can print on it — they find it under Find a printer.")
            mouseClick(shown("printer.arrivals.touch"))
            tryVerify(function() { return screen.printer.printArrivals })
            const body = child("printer.body")
            body.contentY = Math.max(0, body.contentHeight - body.height)
            look("printer-sharing")
            mouseClick(shown("printer.share.touch"))
            tryVerify(function() { return !screen.printer.sharePrinter })
        }

        function test_lookPrinterSearchAndItsQuestions() {
            startTill()
            const screen = printerScreen()
            // One printer added by address already: choosing another asks first.
            mouseClick(shown("printer.addByAddress"))
            dialog("printerAddress.ip").text = "10.0.0.5"
            mouseClick(child("printerAddress.use"))
            closed("printerAddress.ip")
            tryVerify(function() { return item("printer.entry_0") !== null })
            mouseClick(shown("printer.find"))
            tryVerify(function() { return screen.printer.searched && !screen.printer.looking }, 5000)
            compare(child("printer.found_0.name").text, "Network printer")
            shown("printer.found_0")
            look("printer-results")
            mouseClick(shown("printer.found_0.touch"))
            dialog("printerWidth.80")
            look("printer-dialog-width")
            mouseClick(child("printerWidth.58"))
            closed("printerWidth.80")
            tryVerify(function() { return E.texts(win().contentItem, "confirmTitle").indexOf("Replace this device's printer?") >= 0 })
            look("printer-dialog-replace")
            mouseClick(child("confirmOk"))
            tryVerify(function() { return item("printer.found_0") === null })
            compare(child("printer.entry_0.name").text, "127.0.0.1:9100")
            compare(child("printer.entry_0.detail").text, "58mm")
        }

        function test_lookTheComputersPrinters() {
            startTill()
            printerScreen()
            mouseClick(shown("printer.installed"))
            tryCompare(child("printerNoticeText"), "text",
                       "This computer has no printers installed. Install the printer's driver first.")
            look("printer-no-installed")
            const names = []
            for (let i = 0; i < 1000; ++i)
                names.push("Printer " + i)
            TestTill.setComputerPrinters(names)
            mouseClick(shown("printer.installed"))
            dialog("printerList.list")
            child("printerList.entry_0")
            verify(item("printerList.entry_999") === null)  // only the entries in view are made
            look("printer-dialog-installed")
            mouseClick(child("printerList.entry_1"))
            closed("printerList.list")
            mouseClick(dialog("printerWidth.80"))
            closed("printerWidth.80")
            tryVerify(function() { return item("printer.entry_0") !== null })
            compare(child("printer.entry_0.name").text, "Printer 1")
        }

        // --- the diagnostics log --------------------------------------------------------------------------------

        function logScreen() {
            tabs().showTab("Sales")
            tryCompare(tabs(), "home", false)
            const caption = child("railSettingsCaption")
            mousePress(caption)
            tryVerify(function() { return item("devLogScreen") !== null }, 5000)
            mouseRelease(caption)
            settled()
            return child("devLogScreen")
        }
        // Every badge in view is at rest.
        function pulsesSettled() {
            tryVerify(function() {
                for (let i = 0; i < 40; ++i) {
                    const b = item("devLog.badge_" + i)
                    if (b && !b.settled)
                        return false
                }
                return true
            }, 5000)
        }

        function test_lookLogFiltered() {
            startTill()
            TestTill.addLog("lan", "hub link up", "", 0)
            TestTill.addLog("lan", "a screen left the HUB", "192.168.1.20", 1)
            TestTill.addLog("net", "the hub server answered", "", 0)
            TestTill.addLog("till", "cash sale taken", "£4.50", 0)
            TestTill.addLog("print", "printer 10.0.0.5 failed", "connection refused", 2)
            const screen = logScreen()
            verify(child("devLog.title").text.indexOf("Diagnostics · ") === 0)
            compare(child("devLog.hubText").text, "Not the hub on this network")
            verify(item("devLog.peer_0") === null)
            compare(child("devLog.tableLine_0").text, "no open tabs on this device")
            pulsesSettled()
            look("log-everything")
            mouseClick(child("devLog.chip_lan"))
            child("devLog.search").text = "HUB"
            tryVerify(function() { return screen.log.shown === 2 })
            compare(child("devLog.counter").text, "2 / " + screen.log.total)
            compare(child("devLog.message_0").text, "a screen left the HUB")
            pulsesSettled()
            look("log-filtered")
            child("devLog.search").text = "nothing like this"
            child("devLog.empty")
            look("log-empty")
            // A new line while the screen is open comes in at the top.
            child("devLog.search").text = ""
            mouseClick(child("devLog.chip_all"))
            TestTill.addLog("order", "order #41 sent", "", 0)
            tryCompare(child("devLog.message_0"), "text", "order #41 sent")
            mouseClick(child("devLog.copy"))
            tryCompare(child("devLogNoticeText"), "text", "Log copied.")
            mouseClick(child("devLog.clear"))
            tryCompare(screen.log, "shown", 0)
            compare(child("devLog.counter").text, "0 / 0")
            keyClick(Qt.Key_Escape)
            tryVerify(function() { return item("devLogScreen") === null })
        }

        function test_lookLogHubBar() {
            startTill()
            TestTill.setHub(true, [{ name: "Pass", address: "192.168.1.20", role: "kitchen", station: "" },
                                   { name: "", address: "192.168.1.21", role: "pos", station: "bar" }])
            logScreen()
            compare(child("devLog.hubText").text, "Hub running · 2 attached")
            compare(child("devLog.peer_0.name").text, "Pass")
            compare(child("devLog.peer_0.detail").text, "kitchen · 192.168.1.20")
            compare(child("devLog.peer_1.name").text, "192.168.1.21")
            pulsesSettled()
            look("log-hub")
        }

        function test_theCheckoutsHiddenGestureOpensTheLogOverIt() {
            startTill()
            const checkout = navigator().checkoutHost
            checkout.openFor({ lines: [{ name: "Cola", qty: 1, price: 2.5 }], currency: "GBP", title: "Checkout" })
            const page = child("checkoutPage")
            tryVerify(function() { return page.visible && item("keyBack") !== null })
            for (const k of ["8", "2", "9", "3"])
                mouseClick(child("key" + k))
            const back = child("keyBack")
            mousePress(back)
            tryVerify(function() { return item("devLogScreen") !== null }, 5000)
            mouseRelease(back)
            tryVerify(function() { return !child("overCheckout").busy })
            pulsesSettled()
            look("log-over-checkout")
            mouseClick(child("devLog.back"))
            tryVerify(function() { return item("devLogScreen") === null })
            verify(page.visible)
            child("keyCash")
        }

        // --- the Cold tab ---------------------------------------------------------------------------------------

        function cold() {
            tabs().showTab("Cold")
            tryCompare(tabs(), "home", false)
            const screen = child("checksScreen")
            tryVerify(function() { return screen.st !== null && screen.view !== "waiting" }, 5000)
            return screen
        }

        function test_lookColdAllFine() {
            TestShell.answer("GET", "/api/device/sensors", 200, JSON.stringify({ sensors: [
                scene.sensor("Walk-in fridge", "ok", 3.4, 2), scene.sensor("Bar fridge", "ok", 4.1, 5),
                scene.sensor("Freezer", "ok", -18.2, 1, { kind: "freezer", history: [-18, -18.5, -19, -18.2] }) ] }))
            startTill()
            const screen = cold()
            compare(screen.view, "tiles")
            compare(child("cold.banner").text, "Everything is within range.")
            compare(child("cold.readAgo").text, "read just now")
            child("cold.tile_2")
            look("cold-fine")
        }

        function test_lookColdOutOfRange() {
            TestShell.answer("GET", "/api/device/sensors", 200, JSON.stringify({ sensors: [
                scene.sensor("Walk-in fridge", "warn", 8.9, 31, { battery: 12 }), scene.sensor("Cellar", "", 0, 3),
                scene.sensor("Bar fridge", "ok", 4.1, 5), scene.sensor("Ice cream", "warn", -9.5, 4, { kind: "freezer", history: [-16.5, -15.2, -13.9, -12.1, -10.8, -9.5] }) ] }))
            startTill()
            const screen = cold()
            compare(child("cold.banner").text, "2 boxes are out of range · 1 not reporting")
            look("cold-out-of-range")
            // A refresh that fails keeps the tiles.
            TestShell.answer("GET", "/api/device/sensors", 503, "{}")
            mouseClick(child("cold.refresh"))
            tryCompare(screen.st, "error", "Could not read the sensors (503).")
            compare(screen.view, "tiles")
        }

        function test_lookColdNoKey() {
            TestShell.answer("GET", "/api/device/sensors", 200, JSON.stringify({ configured: false }))
            startTill()
            cold()
            compare(child("cold.messageText").text, "No sensor key for this shop yet.")
            compare(child("cold.messageNote").text, "A manager can add it in Settings → The shop.")
            look("cold-no-key")
        }

        function test_lookColdError() {
            TestShell.answer("GET", "/api/device/sensors", 200, JSON.stringify({ error: "The sensor service is down", sensors: [] }))
            startTill()
            cold()
            compare(child("cold.messageText").text, "The sensor service is down")
            compare(child("cold.messageNote").text, "The shop carries on; this screen does not.")
            look("cold-error")
        }
    }
}
