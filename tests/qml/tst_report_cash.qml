import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Core
import Tavrin.Shell
import Tavrin.Terminal
import "elements.js" as E

// The Report and Cash tabs of a paired counter till, drawn offscreen over the till's bench and its fake cloud: the
// Report tab in each view (the trading day, the bank day, picked hours; wide and narrow) with the pickers of picked
// hours, a load that failed (with figures on screen, and the error view when nothing is), and the Cash tab closed and open with its amount, no-sale and count dialogs. Each is
// checked for the touch look (48 px, 16 px action text, 4.5:1) and its picture written to build/screenshots/.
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

    // A busy day as the shop's day report gives it.
    readonly property var shopDay: ({
        day: "2026-03-02", currency: "GBP", dayStartsAt: 4, tradingDayStartHour: 4, orders: 42, items: 97,
        rung: 612.4, owed: 18.5, owedCount: 2, fromTheRoom: true, takings: 593.9, service: 22.1, tips: 14,
        tenders: [{ method: "card", amount: 420.4, count: 31 }, { method: "cash", amount: 161.5, count: 9 },
                  { method: "gift_card", amount: 12, count: 1 }],
        staff: [{ name: "Ada Lovelace", orders: 22, items: 51, revenue: 330.2 },
                { name: "Bo", orders: 20, items: 46, revenue: 282.2 }],
        discounts: { total: 16.5, free: 1, reasons: [{ reason: "Staff meal", amount: 9, count: 1, free: 1 },
                                                     { reason: "Regular", amount: 7.5, count: 3, free: 0 }] },
        sitting: { minutes: 65, longest: 125, covers: 14 },
        hours: (function() {
            const rows = []
            for (let i = 0; i < 24; ++i) {
                const h = (4 + i) % 24
                const orders = h >= 11 && h <= 21 ? (h === 13 ? 9 : h % 5 + 1) : 0
                rows.push({ hour: (h < 10 ? "0" : "") + h, orders: orders, items: orders * 2, revenue: orders * 14.6 })
            }
            return rows
        })(),
        busiest: { hour: "13", orders: 9, items: 18, revenue: 131.4 },
        top: [{ name: "Flat white", qty: 31, amount: 102.3 }, { name: "Sourdough toast", qty: 12, amount: 54 }],
        unpaidTables: [{ table: "7", owed: 12.5, reason: "Walked out", by: "Bo" }],
        refunds: { count: 1, amount: 6 },
        bank: { cardGross: 430.4, cardNet: 420.4, cardRefunds: 10, cardTips: 14, cardCount: 31, cashGross: 161.5,
                cashNet: 161.5, cashRefunds: 0, cashCount: 9, totalNet: 581.9 },
        payments: [{ at: "2026-03-02T09:01:12", method: "card", amount: 12.4, net: 12.4, label: "Table 4",
                     card: "Visa 4242", staff: "Ada" },
                   { at: "2026-03-02T09:20:00", method: "cash", amount: 6, net: 0, refunded: 6, label: "Sale" }]
    })

    readonly property var menuMessage: ({
        menuVersion: "v1", imageVersion: "1",
        menu: { categories: [{ _id: "c1", name: "Drinks" }], items: [{ _id: "i1", name: "Cola", price: 2.5, categoryId: "c1" }] },
        staff: [{ _id: "s1", name: "Ana", role: "staff" }, { _id: "m1", name: "Bo", role: "manager" }]
    })

    TestCase {
        id: test
        name: "ReportAndCash"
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
        function look(name) {
            const faults = Look.faults(scene, name)
            compare(faults.length, 0, name + ":\n    " + faults.join("\n    "))
        }
        // A dialog or sheet of a screen, found by its object name among the screen's own objects.
        function popup(name) {
            const owner = item("cashScreen") || item("reportScreen")
            let found = null
            for (let i = 0; owner && i < owner.resources.length; ++i)
                if (owner.resources[i].objectName === name)
                    found = owner.resources[i]
            verify(found !== null, name)
            tryCompare(found, "opened", true, 5000, name + " opened")
            return found
        }

        function init() {
            TestManager.setSignedIn(true)
            TestShell.unpair()
            verify(TestShell.pairAs("pos"))
            TestShell.answer("GET", "/api/device/report/day", 200, JSON.stringify(scene.shopDay))
            scene.app = TestTill.start()
            verify(scene.app !== null)
            verify(TestTill.offerMenu(scene.menuMessage))
            resize(1280, 800)
            till.active = true
            child("posTabs")
        }

        function cleanup() {
            for (let i = 0; i < 4; ++i) {
                if (!(item("confirmTitle") || item("cashAmount.title") || item("dateSheet.title")
                      || item("timeSheet.title")))
                    break
                keyClick(Qt.Key_Escape)
            }
            till.active = false
            TestTill.clearShift()
            TestTill.stop()
            scene.app = null
            TestManager.setSignedIn(false)
        }

        function report() {
            tabs().showTab("Report")
            tryCompare(tabs(), "home", false)
            const screen = child("reportScreen")
            tryVerify(function() { return screen.st !== null && screen.st.hasReport && !screen.st.busy }, 10000)
            return screen
        }

        function test_lookReport_data() {
            return [{ tag: "report-day-1280", w: 1280, view: 0 }, { tag: "report-bank-1280", w: 1280, view: 1 },
                    { tag: "report-day-640", w: 640, view: 0 }, { tag: "report-bank-640", w: 640, view: 1 }]
        }
        function test_lookReport(data) {
            resize(data.w, 800)
            const screen = report()
            if (data.view === 1) {
                screen.st.chooseView(1)
                tryVerify(function() { return screen.st.bank && screen.st.hasReport && !screen.st.busy })
                tryVerify(function() { return item("report.bankView") !== null })
                compare(child("report.bankTileValue.CARD NET (BANK SETTLEMENT)").text, "£420.40")
            } else {
                compare(child("report.tileValue.TAKEN").text, "£593.90")
                compare(child("report.tileValue.STILL OWED").color, Qt.color("#B91C1C"))
            }
            look(data.tag)
            // Further down the page.
            const body = child("report.body")
            body.contentY = Math.max(0, body.contentHeight - body.height)
            look(data.tag + "-end")
        }

        function test_pickedHoursThroughThePickers() {
            const screen = report()
            mouseClick(child("report.view.touch.2"))
            const date = popup("dateSheet")
            compare(child("dateSheet.title").text, "Start: date")
            look("report-pick-date")
            mouseClick(child("date_" + screen.st.startOffer().date))
            popup("timeSheet")
            compare(child("timeSheet.title").text, "Start: time")
            look("report-pick-time")
            mouseClick(child("timeSheet.quarter30"))
            mouseClick(child("timeSheet.done"))
            tryVerify(function() { return child("dateSheet.title").text === "End: date" && date.opened })
            mouseClick(child("date_" + screen.st.endOffer("2026-01-01T00:00").date))
            tryVerify(function() { return child("timeSheet.title").text === "End: time" })
            mouseClick(child("timeSheet.done"))
            tryVerify(function() { return screen.st.custom }, 5000)
            tryVerify(function() { return screen.st.hasReport && !screen.st.busy })
            compare(screen.st.viewIndex, 2)
            verify(child("report.bannerText").text.indexOf("Picked hours: ") === 0)
            look("report-hours")
        }

        function test_lookAFailedLoad() {
            const screen = report()
            TestShell.answer("GET", "/api/device/report/day", 403, "{}")
            // A fresh state shows the failure where nothing was shown before.
            verify(screen.st.pickHours("2026-03-01T10:00", "2026-03-01T12:00") === "")
            tryVerify(function() { return !screen.st.busy && screen.st.error !== "" })
            compare(screen.st.error, "This machine is not allowed to read the shop's day.")
            verify(screen.st.hasReport)  // the figures on screen stay
        }

        function test_lookTheErrorView() {
            // The shop's day is refused, and the tab's first load is picked hours (asked before the tab's own first
            // load has run): nothing is on screen, so the error view says why and offers to try again.
            TestShell.answer("GET", "/api/device/report/day", 403, "{}")
            const st = scene.app.tabState("Report")
            verify(st !== null)
            compare(st.pickHours("2026-03-01T10:00", "2026-03-01T12:00"), "")
            tabs().showTab("Report")
            tryCompare(tabs(), "home", false)
            const screen = child("reportScreen")
            compare(screen.st, st)
            tryVerify(function() { return !st.busy && st.error !== "" }, 10000)
            verify(!st.hasReport)
            child("report.failed")
            compare(child("report.error").text, "This machine is not allowed to read the shop's day.")
            verify(item("report.body") === null)
            look("report-error")
            resize(640, 800)
            look("report-error-640")

            // Let in again: "Try again" reads the day, and the figures take the error's place.
            TestShell.answer("GET", "/api/device/report/day", 200, JSON.stringify(scene.shopDay))
            mouseClick(child("report.tryAgain"))
            tryVerify(function() { return st.hasReport && !st.busy }, 10000)
            compare(st.error, "")
            tryVerify(function() { return item("report.failed") === null })
            child("report.body")
        }

        function cash() {
            tabs().showTab("Cash")
            tryCompare(tabs(), "home", false)
            return child("cashScreen")
        }

        function test_lookCash() {
            const screen = cash()
            child("cash.closedView")
            look("cash-closed")
            mouseClick(child("cash.startShift"))
            popup("cashAmountDialog")
            compare(child("cashAmount.title").text, "Opening float")
            mouseClick(child("cashAmount.done"))
            compare(child("cashAmount.amountError").text, "Type an amount")
            look("cash-amount-dialog")
            child("cashAmount.amount").text = "12.5"
            mouseClick(child("cashAmount.done"))
            tryVerify(function() { return screen.open })
            compare(child("cash.expected").text, "£12.50")
            screen.tabState.movement("payout", "2", "Milk")
            tryVerify(function() { return item("cash.shiftRow.1") !== null })
            look("cash-open")

            mouseClick(child("cash.moveTouch.noSale"))
            popup("cash.noSaleDialog")
            look("cash-no-sale")
            mouseClick(child("cash.noSaleReason.2"))
            tryVerify(function() { return item("cash.shiftRow.2") !== null })

            mouseClick(child("cash.count"))
            popup("cashAmountDialog")
            compare(child("cashAmount.title").text, "Count the drawer")
            child("cashAmount.amount").text = "10.5"
            mouseClick(child("cashAmount.done"))
            const confirm = popup("cash.countConfirm")
            compare(child("confirmTitle").text, "Balanced")
            look("cash-count")
            mouseClick(child("confirmOk"))
            tryVerify(function() { return !screen.open })
            child("cash.closedView")
        }
    }
}
