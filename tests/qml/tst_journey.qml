import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Core
import Tavrin.Shell
import Tavrin.Terminal
import "elements.js" as E

// The Collections tab and the order journey sheet of a paired counter till, drawn offscreen over the till's bench:
// the shelf's three views (a new online takeaway, a group of three on the shelf, one late and unpaid with a card
// that may have been taken), the journey sheet of an online order whose card name differs and of one paid with a
// free reward, and the cancel, hand-over and confirm dialogs. Each is checked for the touch look (48 px, 16 px
// action text, 4.5:1) and its picture written to build/screenshots/.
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
        menu: { categories: [{ _id: "c1", name: "Food" }], items: [{ _id: "i1", name: "Burger", price: 8, categoryId: "c1" }] },
        staff: [{ _id: "s1", name: "Ana", role: "staff" }]
    })

    // A time on the bench's clock (which stands at 12:00 on 2 March 2026), `minutes` before it.
    function ago(minutes) { return "2026-03-02T11:" + (60 - minutes < 10 ? "0" : "") + (60 - minutes) + ":00" }
    function orders() {
        const line = [{ name: "Burger", quantity: 2, price: 8, subtotal: 16 }, { name: "Chips", quantity: 1, price: 3, subtotal: 3 }]
        return [
            { _id: "w1", orderNumber: "WEB-101", status: "received", orderType: "collection", source: "online",
              totalAmount: 19, items: line, createdAt: ago(4), customerDetails: { name: "Ann Smith", phone: "07700 900123" },
              payments: [{ method: "card", amount: 19, isSuccess: true, response: { cardName: "Bob Jones" } }],
              paymentStatus: "unpaid",
              statusHistory: [{ status: "received", at: ago(4) }] },
            { _id: "p1", orderNumber: "POS-201", status: "ready", orderType: "collection", source: "pos", takenBy: "Ana",
              totalAmount: 16, items: line.slice(0, 1), createdAt: ago(12), paymentStatus: "paid", paymentMethod: "cash",
              statusHistory: [{ status: "received", at: ago(12) }, { status: "preparing", at: ago(10) },
                              { status: "ready", at: ago(3) }] },
            { _id: "p2", orderNumber: "POS-202", status: "preparing", orderType: "collection", source: "pos",
              takenBy: "Ana", totalAmount: 3, items: line.slice(1), createdAt: ago(8), addTo: "p1" },
            { _id: "p3", orderNumber: "POS-203", status: "accepted", orderType: "collection", source: "pos",
              takenBy: "Ana", totalAmount: 3, items: line.slice(1), createdAt: ago(6), addTo: "p1" },
            { _id: "l1", orderNumber: "POS-301", status: "accepted", orderType: "collection", source: "pos",
              takenBy: "Ana", totalAmount: 8, items: line.slice(0, 1), createdAt: ago(26),
              cardUnconfirmed: { device: "Front", amount: 8, at: ago(20), terminalId: "T1" } },
            { _id: "f1", orderNumber: "POS-401", status: "ready", orderType: "collection", source: "pos",
              takenBy: "Ana", totalAmount: 0, items: line.slice(1), createdAt: ago(2), paymentStatus: "paid",
              paymentMethod: "card", cardRef: "free_reward" }
        ]
    }

    TestCase {
        id: test
        name: "Journey"
        when: windowShown

        function win() { return scene.Window.window }
        function item(name) { return E.findShown(win().contentItem, name) }
        function child(name) {
            let found = null
            tryVerify(function() { found = item(name); return found !== null }, 5000, name)
            return found
        }
        function tabs() { return child("posTabs").tabsState }
        function look(name) {
            const faults = Look.faults(scene, name)
            compare(faults.length, 0, name + ":\n    " + faults.join("\n    "))
        }

        // The journey's open question of that kind, once its dialog is open.
        function dialog(kind) {
            const host = child("journeyDialogs")
            let shown = null
            tryVerify(function() {
                shown = null
                if (host.q.kind !== kind)
                    return false
                for (let i = 0; i < host.children.length; ++i)
                    if (host.children[i].item && host.children[i].item.opened)
                        shown = host.children[i].item
                return shown !== null
            }, 5000, kind)
            return shown
        }

        function init() {
            TestShell.unpair()
            verify(TestShell.pairAs("pos"))
            scene.app = TestTill.start()
            verify(scene.app !== null)
            verify(TestTill.offerMenu(scene.menuMessage))
            till.active = true
            child("posTabs")
            verify(TestTill.offerOrders(scene.orders()))
        }

        function cleanup() {
            for (let i = 0; i < 4; ++i) {
                if (!(item("confirmTitle") || item("journey.ref") || child("journeyDialogs").q.id !== undefined))
                    break
                keyClick(Qt.Key_Escape)
            }
            till.active = false
            TestTill.stop()
            scene.app = null
        }

        function shelf() {
            tabs().showTab("Collections")
            tryCompare(tabs(), "home", false)
            const screen = child("collectionsScreen")
            tryVerify(function() { return screen.shelf !== null })
            return screen
        }

        function test_shelfViews() {
            const screen = shelf()
            compare(child("collections.title").text, "Collections · 6")
            compare(screen.shelf.chips, ["To confirm · 1", "Waiting · 3", "Collected"])
            child("collectionCard.w1")
            look("collections-to-confirm")
            mouseClick(child("collections.chip.1"))
            child("collectionCard.p1")
            compare(child("collectionCard.p1").info.title, "#201 + #202 + #203")
            compare(child("collectionCard.l1").info.payChip, "UNPAID")
            verify(child("collectionCard.l1").info.late)
            look("collections-waiting")
            mouseClick(child("collections.chip.2"))
            compare(child("collections.empty").text, "Nothing collected yet today.")
            look("collections-collected")
        }

        function test_dialogs() {
            shelf()
            mouseClick(child("card.accept"))
            const confirm = dialog("confirmCollection")
            compare(confirm.title, "Confirm #101?")
            look("collections-confirm-dialog")
            confirm.answer(undefined)
            tryVerify(function() { return child("journeyDialogs").q.id === undefined })
            mouseClick(child("collections.chip.1"))
            const late = child("collectionCard.l1")
            waitForItemPolished(child("collections.list"))
            const hand = E.findShown(late, "card.handOver")
            verify(hand !== null)
            mouseClick(hand)
            const notPaid = dialog("notPaid")
            compare(notPaid.title, "Not paid for")
            compare(notPaid.text, "#301 still owes £8.00.")
            look("collections-not-paid-dialog")
            notPaid.answer(undefined)
            tryVerify(function() { return child("journeyDialogs").q.id === undefined })
        }

        function test_sheets_data() {
            return [{ tag: "journey-sheet-online", id: "w1" }, { tag: "journey-sheet-free-reward", id: "f1" },
                    { tag: "journey-sheet-group", id: "p1" }]
        }
        function test_sheets(data) {
            shelf()
            child("posTabs").showOrderDetails(data.id)
            const ref = child("journey.ref")
            compare(ref.text, data.id === "w1" ? "#101" : data.id === "f1" ? "#401" : "#201")
            if (data.id === "w1")
                verify(child("customer.warning").visible)
            if (data.id === "f1")
                child("freeRewardNote")
            look(data.tag)
            if (data.id === "w1") {
                mouseClick(child("journey.button.cancel"))
                tryCompare(child("confirmTitle"), "text", "Cancel #101")
                look("journey-cancel-dialog")
                keyClick(Qt.Key_Escape)
            }
        }
    }
}
