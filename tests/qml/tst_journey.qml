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

    function ago(minutes) { return new Date(Date.now() - minutes * 60000).toISOString() }
    function orders() {
        const line = [{ name: "Burger", quantity: 2, price: 8, subtotal: 16 }, { name: "Chips", quantity: 1, price: 3, subtotal: 3 }]
        return [
            { _id: "w1", orderNumber: "WEB-101", status: "received", orderType: "collection", source: "online",
              total: 19, items: line, createdAt: ago(4), customerName: "Ann Smith", customerPhone: "07700 900123",
              payments: [{ method: "card", amount: 19, status: "succeeded", cardholderName: "Bob Jones" }],
              paymentStatus: "unpaid",
              statusHistory: [{ status: "received", at: ago(4) }] },
            { _id: "p1", orderNumber: "POS-201", status: "ready", orderType: "collection", source: "pos", takenBy: "Ana",
              total: 16, items: line.slice(0, 1), createdAt: ago(12), paymentStatus: "paid", paymentMethod: "cash",
              statusHistory: [{ status: "received", at: ago(12) }, { status: "preparing", at: ago(10) },
                              { status: "ready", at: ago(3) }] },
            { _id: "p2", orderNumber: "POS-202", status: "preparing", orderType: "collection", source: "pos",
              takenBy: "Ana", total: 3, items: line.slice(1), createdAt: ago(8), addTo: "p1" },
            { _id: "p3", orderNumber: "POS-203", status: "accepted", orderType: "collection", source: "pos",
              takenBy: "Ana", total: 3, items: line.slice(1), createdAt: ago(6), addTo: "p1" },
            { _id: "l1", orderNumber: "POS-301", status: "accepted", orderType: "collection", source: "pos",
              takenBy: "Ana", total: 8, items: line.slice(0, 1), createdAt: ago(26),
              cardUnconfirmed: { device: "Front", amount: 8, at: ago(20), terminalId: "T1" } },
            { _id: "f1", orderNumber: "POS-401", status: "ready", orderType: "collection", source: "pos",
              takenBy: "Ana", total: 0, items: line.slice(1), createdAt: ago(2), paymentStatus: "paid",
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
                if (!(item("confirmTitle") || item("orderJourneySheet")))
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
            compare(child("collections.title").text, "Collections · 5")
            compare(screen.shelf.chips, ["To confirm · 1", "Waiting · 2", "Collected"])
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
            child("journeyDialog.confirm")
            look("collections-confirm-dialog")
            keyClick(Qt.Key_Escape)
            mouseClick(child("collections.chip.1"))
            const late = child("collectionCard.l1")
            mouseClick(E.findShown(late, "card.handOver"))
            child("journeyDialog.notPaid")
            look("collections-not-paid-dialog")
            keyClick(Qt.Key_Escape)
        }

        function test_sheets_data() {
            return [{ tag: "journey-sheet-online", id: "w1" }, { tag: "journey-sheet-free-reward", id: "f1" },
                    { tag: "journey-sheet-group", id: "p1" }]
        }
        function test_sheets(data) {
            shelf()
            child("posTabs").showOrderDetails(data.id)
            const sheet = child("orderJourneySheet")
            tryCompare(sheet, "opened", true)
            if (data.id === "w1")
                verify(child("customer.warning").visible)
            if (data.id === "f1")
                child("freeRewardNote")
            look(data.tag)
            if (data.id === "w1") {
                mouseClick(child("journey.button.cancel"))
                child("journeyDialog.cancel")
                look("journey-cancel-dialog")
                keyClick(Qt.Key_Escape)
            }
        }
    }
}
