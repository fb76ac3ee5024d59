import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Core
import Tavrin.Shell
import Tavrin.Terminal
import "elements.js" as E

// The Orders tab of a paired counter till, drawn offscreen over the till's bench and its fake cloud, with orders
// the feed delivers: the board in lanes at 1280 x 800 and 800 x 1280, the list layout, 519 and 520 px wide, today's
// history with staff chips and a paid-together row, the working strip amber and red, the connected displays
// dialog, the "Close …?" dialog and the details sheet; the kitchen summary strip over the list and the portrait
// lanes, grouped by the till's menu; the journey bars under the history rows. A tap moves an order on through the feed's status queue.
// Each is checked for the touch look (48 px, 16 px action text, 4.5:1) and its picture written to
// build/screenshots/.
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
        menu: { categories: [{ _id: "c1", name: "Mains", sortOrder: 1 }, { _id: "c2", name: "Drinks", sortOrder: 2 }],
                items: [{ _id: "i1", name: "Dish of the kitchen", price: 9, categoryId: "c1" },
                        { _id: "i2", name: "Dish of the grill", price: 12, categoryId: "c1" },
                        { _id: "i3", name: "Dish of the bar", price: 4, categoryId: "c2" }] },
        staff: [{ _id: "s1", name: "Ana", role: "staff" }]
    })
    // A history of the day at these times: [at, status] pairs.
    function steps(list) {
        const out = []
        for (const s of list)
            out.push({ at: "2026-03-02T" + s[0] + ":00", status: s[1] })
        return out
    }

    // An order of the day at 12:00 on 2 March 2026 (the bench's clock), created `ago` minutes before.
    function order(id, ago, stations, extra) {
        const items = []
        const status = {}
        for (const s in stations) {
            items.push({ name: "Dish of the " + s, quantity: 1 + items.length, subtotal: 4.5, station: s })
            status[s] = stations[s]
        }
        const minutes = 12 * 60 - ago
        const hh = Math.floor(minutes / 60), mm = minutes % 60
        const o = { _id: id, orderNumber: "CROW-" + id, status: stations[Object.keys(stations)[0]],
                    orderType: "collection", source: "pos", paymentStatus: "unpaid", items: items,
                    stationStatus: status, totalAmount: 9.5, currency: "GBP",
                    createdAt: "2026-03-02T" + (hh < 10 ? "0" : "") + hh + ":" + (mm < 10 ? "0" : "") + mm + ":00" }
        for (const k in (extra || {}))
            o[k] = extra[k]
        return o
    }
    function busyBoard() {
        return [
            order("101", 2, { kitchen: "received", bar: "received" }, { takenBy: "Ada" }),
            order("102", 7, { kitchen: "preparing", bar: "ready" }, { note: "No onions, sauce on the side",
                                                                     takenBy: "Bo" }),
            order("103", 12, { kitchen: "accepted" }, { allergens: ["Milk"], tableNumber: "4" }),
            order("104", 18, { grill: "preparing", pastry: "received", bar: "ready" }),
            order("105", 30, { kitchen: "ready" }, { note: "take away" }),
            order("106", 1, { kitchen: "received" }, { note: "x".repeat(400) })
        ]
    }
    function history() {
        return [
            order("201", 5, { kitchen: "delivered" }, { takenBy: "Ada", totalAmount: 12, paymentStatus: "paid",
                                                        paidAt: "2026-03-02T11:58:10", tableNumber: "4",
                                                        paymentMethod: "card",
                                                        statusHistory: steps([["11:50", "received"], ["11:52", "preparing"],
                                                                        ["11:55", "ready"], ["11:57", "delivered"]]) }),
            order("202", 6, { kitchen: "delivered" }, { takenBy: "Ada ", totalAmount: 7.5, paymentStatus: "paid",
                                                        paidAt: "2026-03-02T11:58:40", tableNumber: "4",
                                                        paymentMethod: "card" }),
            order("203", 40, { kitchen: "out_for_delivery" }, { takenBy: "Bo", totalAmount: 21,
                                                               statusHistory: steps([["11:20", "received"],
                                                                               ["11:30", "out_for_delivery"]]) }),
            order("204", 70, { kitchen: "cancelled" }, { takenBy: "Bo", totalAmount: 3 }),
            order("205", 90, { kitchen: "ready" }, { totalAmount: 4 })
        ]
    }

    TestCase {
        id: test
        name: "OrdersBoard"
        when: windowShown

        function win() { return scene.Window.window }
        function item(name) { return E.findShown(win().contentItem, name) }
        function child(name) {
            let found = null
            tryVerify(function() { found = item(name); return found !== null }, 5000, name)
            return found
        }
        function tabs() { return child("posTabs").tabsState }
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
        // A frame drawn, so the rows and positioners have laid out what a tap is aimed at.
        function settled(item) {
            waitForRendering(item, 5000)
        }
        function look(name) {
            const faults = Look.faults(scene, name)
            compare(faults.length, 0, name + ":\n    " + faults.join("\n    "))
        }
        function popup(name) {
            const owner = item("ordersScreen")
            let found = null
            for (let i = 0; owner && i < owner.resources.length; ++i)
                if (owner.resources[i].objectName === name)
                    found = owner.resources[i]
            verify(found !== null, name)
            tryCompare(found, "opened", true, 5000, name + " opened")
            return found
        }

        function init() {
            TestShell.unpair()
            verify(TestShell.pairAs("pos"))
            scene.app = TestTill.start()
            verify(scene.app !== null)
            resize(1280, 800)
            till.active = true
            child("posTabs")
        }
        function cleanup() {
            for (let i = 0; i < 3; ++i) {
                if (!(item("confirmTitle") || item("orderDetails.title")))
                    break
                keyClick(Qt.Key_Escape)
            }
            till.active = false
            TestTill.stop()
            scene.app = null
        }

        function orders(list) {
            tabs().showTab("Orders")
            tryCompare(tabs(), "home", false)
            const screen = child("ordersScreen")
            verify(TestTill.showOrders(list))
            tryVerify(function() { return screen.st !== null && screen.st.shownCount > 0 }, 5000)
            settled(screen)
            return screen
        }

        function test_board_data() {
            return [{ tag: "orders-board-1280x800", w: 1280, h: 800, list: false },
                    { tag: "orders-board-800x1280", w: 800, h: 1280, list: false },
                    { tag: "orders-list-1280x800", w: 1280, h: 800, list: true },
                    { tag: "orders-list-800x1280", w: 800, h: 1280, list: true }]
        }
        function test_board(data) {
            resize(data.w, data.h)
            const screen = orders(scene.busyBoard())
            screen.st.setLayout(data.list ? "list" : "grid")
            tryCompare(screen.st, "layout", data.list ? "list" : "grid")
            if (data.list) {
                child("listRow.101")
                compare(child("listStatus.103").text.indexOf("ACCEPTED  ·  12m"), 0)
            } else {
                // Lanes side by side carry no kitchen summary; one under another they do.
                // (The lanes are laid out again after the resize: wait for the summary to come or go.)
                tryVerify(function() { return (item("boardColumnSummary") !== null) === (data.h > data.w) }, 5000)
                compare(child("laneCount.WAITING").text, "4")
                compare(child("laneCount.PREPARING").text, "2")
                compare(child("laneCount.TO SERVE").text, "3")
                compare(child("tileWait.105").text, "30m")
            }
            look(data.tag)
        }

        // Order numbers of four digits with an allergy mark and a long wait, in every lane: each tile shows its
        // number whole, in the narrow tiles too.
        function test_numbersWhole_data() {
            return [{ tag: "orders-numbers-1280x800", w: 1280, h: 800 },
                    { tag: "orders-numbers-800x1280", w: 800, h: 1280 }]
        }
        function test_numbersWhole(data) {
            resize(data.w, data.h)
            const screen = orders([
                order("1042", 3, { kitchen: "received" }, { allergens: ["Milk"] }),
                order("1043", 25, { kitchen: "preparing" }, { allergens: ["Nuts"] }),
                order("1044", 45, { kitchen: "ready" }, { allergens: ["Egg"] }),
                order("1045", 125, { kitchen: "ready" }, { allergens: ["Soya"] }),
                order("1046", 130, { kitchen: "ready" })
            ])
            screen.st.setLayout("grid")
            tryCompare(screen.st, "layout", "grid")
            child("tile.1045")
            compare(child("tileWait.1045").text, "2h 5m")
            look(data.tag)
        }

        // What the shown orders still have to make, grouped by the till's menu, over the list and the portrait lanes.
        function test_kitchenSummary_data() {
            return [{ tag: "orders-summary-list-1280x800", w: 1280, h: 800, list: true, strip: "boardListSummary" },
                    { tag: "orders-summary-800x1280", w: 800, h: 1280, list: false, strip: "boardColumnSummary" }]
        }
        function test_kitchenSummary(data) {
            verify(TestTill.offerMenu(scene.menuMessage))
            resize(data.w, data.h)
            const screen = orders(scene.busyBoard())
            screen.st.setLayout(data.list ? "list" : "grid")
            tryCompare(screen.st, "layout", data.list ? "list" : "grid")
            const strip = child(data.strip)
            // Each station's lines until that station is ready: 101 both, 102 its kitchen, 103, 104 its grill and
            // pastry, 106; nothing of 105, which is ready.
            tryCompare(findChild(strip, "kitchenSummaryTitle"), "text", "9 to make", 5000)
            mouseClick(findChild(strip, "kitchenSummaryHeader"))
            tryVerify(function() { return strip.open })
            tryVerify(function() { return strip.height > 48 })
            compare(E.texts(strip, "kitchenSummaryBand"), ["MAINS", "DRINKS", "OTHER"])
            compare(E.texts(strip, "kitchenSummaryLineName"),
                    ["Dish of the kitchen", "Dish of the grill", "Dish of the bar", "Dish of the pastry"])
            compare(E.texts(strip, "kitchenSummaryLineQty"), ["4", "1", "2", "2"])
            look(data.tag)
        }

        function test_narrowAndWide_data() {
            return [{ tag: "orders-519", w: 519, narrow: true }, { tag: "orders-520", w: 520, narrow: false }]
        }
        function test_narrowAndWide(data) {
            resize(data.w, 900)
            const screen = orders(scene.busyBoard())
            compare(screen.narrow, data.narrow)
            compare(item("barSegments") !== null, data.narrow)
            const label = item("connectionDot.label")
            compare(label !== null, !data.narrow)
            if (!data.narrow)
                compare(label.text, "ON ITS OWN")
            look(data.tag)
        }

        function test_history() {
            const screen = orders(scene.history())
            screen.st.setView("all")
            tryCompare(screen.st, "view", "all")
            // The feed's read of the "all" view answers nothing here: the day's orders stay as they were delivered.
            verify(TestTill.showOrders(scene.history()))
            tryVerify(function() { return item("historyGroup.201") !== null })
            compare(child("historyGroupSum.201").text, "2 orders · £19.50")
            compare(child("historyChipText.203").text, "ON THE WAY")
            compare(item("historyChip.201"), null)
            compare(child("historyCount").text, "5 orders")
            // Under each row the order's journey: a served order's three steps, and the time since an order went out
            // for delivery still running; an order without a history draws the plain line.
            tryCompare(child("historyJourney.201").bar, "plain", false)
            compare(child("historyJourney.201").bar.segments.length, 3)
            compare(child("historyJourney.203").bar.segments.length, 2)
            compare(child("historyJourney.205").bar.plain, true)
            look("orders-history-1280")
            mouseClick(child("staffChip.Bo"))
            tryCompare(child("historyCount"), "text", "2 orders")
            look("orders-history-filtered")
            mouseClick(child("staffChip.Bo"))
            tryCompare(child("historyCount"), "text", "5 orders")
        }

        function test_tapMovesTheOrderOnAndTheStripsWarn() {
            resize(1600, 1400)
            TestShell.answer("PATCH", "/api/device/orders/101/status", 503, "{}")
            TestShell.answer("PATCH", "/api/device/orders/105/status", 503, "{}")
            const screen = orders(scene.busyBoard())
            screen.st.setLayout("grid")
            tryCompare(screen.st, "layout", "grid")
            settled(screen)
            // Alone: the amber strip says so. What the close dialog's test left in the queue is taken by the records
            // with the next change sent.
            const alone = "Working on this till alone — not attached to the shop hub."
            verify(child("workingStrip.text").text.indexOf(alone) === 0)
            TestShell.answer("PATCH", "/api/device/orders/104/status", 200, "{}")
            // Two stations of one order and one of another, which the records cannot take yet.
            mouseClick(child("advance.101"))
            mouseClick(child("tileTouch.105"))
            tryCompare(child("workingStrip.text"), "text", alone + " 3 waiting.", 5000)
            look("orders-strip-amber")
            // The records refuse them for good: the three waiting and the next are set aside, and the strip turns red.
            for (const id of ["101", "103", "105"])
                TestShell.answer("PATCH", "/api/device/orders/" + id + "/status", 400, "{\"message\":\"No such order\"}")
            mouseClick(child("advance.103"))
            tryVerify(function() { return screen.st.stripRed }, 5000)
            tryCompare(child("workingStrip.text"), "text",
                       "4 change(s) the records would not take. Check those orders before they go out.", 5000)
            look("orders-strip-red")
        }

        function test_liveMap() {
            TestManager.setSignedIn(true)
            TestShell.answer("GET", "/api/device/room", 200, JSON.stringify({ roomFresh: true, attached: [
                { name: "Kiosk 1", role: "kiosk" }, { name: "Pass", role: "kitchen" }, { name: "Bar", role: "kitchen" }] }))
            tabs().showTab("Hub")
            tryCompare(tabs(), "home", false)
            // The Hub tab's room view draws the map.
            const hub = child("hubDayScreen")
            tryVerify(function() { return hub.st !== null }, 5000)
            hub.st.choose("live")
            const map = child("liveMap")
            tryVerify(function() { return map.st !== null && map.st.barCounts === "1 kiosks · 3 screens" }, 5000)
            compare(child("liveMap.title").text, "Not on the shop network")
            // The bar leaves the kitchen screen out once it drops; it stays on the map, struck through.
            TestShell.answer("GET", "/api/device/room", 200, JSON.stringify({ roomFresh: true, attached: [
                { name: "Kiosk 1", role: "kiosk" }, { name: "Bar", role: "kitchen" }] }))
            map.st.reloadRoom()
            tryVerify(function() { return map.st.barCounts === "1 kiosks · 2 screens" }, 5000)
            verify(TestTill.showOrders([scene.order("301", 1, { kitchen: "received" }, { paymentStatus: "paid" })]))
            tryCompare(child("liveMap.orders"), "text", "1 on the way")
            look("live-map-1280x800")
            TestManager.setSignedIn(false)
        }

        function test_dialogs() {
            const screen = orders(scene.busyBoard())
            mouseClick(child("connectionDot.touch"))
            popup("connectedDisplays")
            compare(child("confirmTitle").text, "Not the branch master")
            look("orders-displays-not-hosting")
            keyClick(Qt.Key_Escape)
            tryVerify(function() { return item("confirmTitle") === null })

            mousePress(child("advance.104"))
            tryVerify(function() { return item("confirmTitle") !== null }, 5000)
            mouseRelease(child("advance.104"))
            popup("orders.closeDialog")
            TestShell.answer("PATCH", "/api/device/orders/104/status", 200, "{}")
            compare(child("confirmTitle").text, "Close CROW-104?")
            look("orders-close-dialog")
            mouseClick(child("orders.closeServed"))
            tryVerify(function() { return item("confirmTitle") === null })

            // "Details" opens the order's journey sheet over the tabs.
            mouseClick(child("details.102"))
            tryVerify(function() { return item("journey.ref") !== null }, 5000)
            compare(child("journey.ref").text, "#102")
            look("orders-details")
        }

        // An order the journey does not know (one still waiting to leave this till) gets the short sheet of its
        // lines and stations.
        function test_detailsStandIn() {
            const screen = orders(scene.busyBoard())
            screen.st.detailsStandIn({ title: "#205", status: "Preparing", place: "Table 4",
                                       lines: ["2 × Tomato soup", "1 × Sourdough"],
                                       stations: ["KITCHEN · PREPARING", "BAR · READY"] })
            compare(child("orderDetails.title").text, "#205  Preparing")
            look("orders-details-stand-in")
            mouseClick(child("orderDetails.close"))
            tryVerify(function() { return item("orderDetails.title") === null })
        }
    }
}
