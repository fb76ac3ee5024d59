import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Core
import Tavrin.Shell
import Tavrin.Terminal
import Tavrin.Refunds
import "elements.js" as E

// The Hub tab of a paired counter till, reached from the till's rail with a manager signed in and drawn offscreen
// over a shop hub on 127.0.0.1: the day by sitting, the sheet, the room, the narrow cards, the Payments view and a
// payment's detail sheet; then each refund dialog (progress, signature, failure, the card reader's refund, the
// notice). Each is checked for the touch look (48 px, 16 px action text, 4.5:1) and its picture written to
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

    function order(cid, number, status, total, at, extra) {
        const o = { clientOrderId: cid, orderNumber: number, status: status, totalAmount: total, source: "pos",
                    deviceName: "Front till", createdAt: "2026-03-02T" + at + ":00",
                    items: [{ name: "Flat white", quantity: 2, subtotal: total * 0.4 },
                            { name: "Sourdough toast", quantity: 1, subtotal: total * 0.6 }] }
        for (const k in (extra || {}))
            o[k] = extra[k]
        return o
    }

    // A morning of the shop hub: a table's sitting of three rounds, a takeaway, a refunded order, one on its way.
    readonly property var hubOrders: [
        order("c1", "CROW-41", "completed", 24.5, "09:05", { tableNumber: "4", sitting: "t4-1", paymentStatus: "paid", paymentMethod: "card" }),
        order("c2", "CROW-44", "completed", 12, "09:40", { tableNumber: "4", sitting: "t4-1", paymentStatus: "paid", paymentMethod: "card" }),
        order("c3", "CROW-47", "ready", 8.5, "10:10", { tableNumber: "4", sitting: "t4-1" }),
        order("c4", "CROW-45", "preparing", 15.2, "09:55", { orderType: "takeaway", customerName: "Sam" }),
        order("c5", "CROW-43", "completed", 9, "09:30", { paymentStatus: "refunded", paymentMethod: "card" }),
        order("c6", "CROW-48", "received", 31, "11:50", { tableNumber: "7" })
    ]
    readonly property var hubPayments: [
        { id: "pay-1", at: "2026-03-02T10:20:00", amount: 36.5, method: "card", provider: "dojo", providerRef: "tx-1",
          card: "4242", label: "Table 4", staff: "Ana", device: "Front till", orders: ["c1", "c2"],
          refunds: [{ amount: 5, refundId: "r-1" }], receipts: [{ at: "2026-03-02T10:21:00" }] },
        { id: "pay-2", at: "2026-03-02T09:31:00", amount: 9, method: "card", provider: "dojo", providerRef: "tx-2",
          card: "8210", label: "CROW-43", staff: "Bo", device: "Front till", orders: ["c5"],
          refunds: [{ amount: 9 }] },
        { id: "pay-3", at: "2026-03-02T09:56:00", amount: 15.2, method: "cash", label: "Sam", staff: "Ana",
          device: "Front till", orders: ["c4"] },
        { id: "pay-4", at: "2026-03-02T10:12:00", amount: 8.5, method: "card", provider: "dojo", providerRef: "tx-4",
          card: "1881", label: "Table 4", staff: "Ana", device: "Front till", orders: ["c3"] }
    ]

    readonly property var menuMessage: ({
        menuVersion: "v1", imageVersion: "1",
        menu: { categories: [{ _id: "c1", name: "Drinks" }], items: [{ _id: "i1", name: "Cola", price: 2.5, categoryId: "c1" }] },
        staff: [{ _id: "s1", name: "Ana", role: "staff" }, { _id: "m1", name: "Bo", role: "manager" }]
    })

    // A refund's progress as the flow gives it to its dialog.
    QtObject {
        id: progress
        property string title: "Refunding £31.50 to the card"
        property string status: "Waiting for the customer's card…"
        property bool cancelling: false
        property bool finished: false
        function cancel() { cancelling = true }
    }

    TestCase {
        id: test
        name: "HubDay"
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

        function init() {
            TestManager.setSignedIn(true)
            TestShell.unpair()
            verify(TestShell.pairAs("pos"))
            scene.app = TestTill.start()
            verify(scene.app !== null)
            verify(TestTill.offerMenu(scene.menuMessage))
            TestTill.linkHub(scene.hubOrders, scene.hubPayments)
            tryVerify(function() { return TestTill.hubLinked() }, 10000, "the hub welcomed the till")
            resize(1280, 800)
            till.active = true
            child("posTabs")
        }

        function cleanup() {
            for (let i = 0; i < 4; ++i) {
                if (!item("hub.paymentSheet.title"))
                    break
                keyClick(Qt.Key_Escape)
            }
            till.active = false
            TestTill.stop()
            scene.app = null
            TestManager.setSignedIn(false)
        }

        // The Hub tab from the till's rail, once the hub's day is in.
        function hub() {
            tabs().showTab("Hub")
            tryCompare(tabs(), "home", false)
            const screen = child("hubDayScreen")
            verify(screen.st !== null)
            tryVerify(function() { return screen.st.summaryLine !== "Loading the day…" }, 10000, "the hub's day is shown")
            compare(screen.st.countLine.indexOf("6 orders"), 0, screen.st.countLine)
            return screen
        }

        function test_lookViews_data() {
            return [{ tag: "hub-list-1280", w: 1280, view: "list", shown: "hub.list" },
                    { tag: "hub-sheet-1280", w: 1280, view: "sheet", shown: "hub.sheet" },
                    { tag: "hub-live-1280", w: 1280, view: "live", shown: "hub.live" },
                    { tag: "hub-cards-640", w: 640, view: "list", shown: "hub.cards" },
                    { tag: "hub-room-640", w: 640, view: "list", toggle: true, shown: "hub.live" }]
        }
        function test_lookViews(data) {
            resize(data.w, 800)
            const screen = hub()
            screen.st.choose(data.view)
            compare(screen.st.chosen, data.view)
            // The narrow layout's switch between the list and the room.
            if (data.toggle)
                mouseClick(child("hub.toggleRoom"))
            child(data.shown)
            look(data.tag)
        }

        function test_aSittingOpensToItsOrders() {
            const screen = hub()
            const sitting = child("hub.sittingTap.t4-1")
            mouseClick(sitting)
            child("hub.sittingPrint.t4-1")
            look("hub-list-open-sitting")
        }

        function test_lookPayments() {
            const screen = hub()
            mouseClick(child("hub.chip.touch.Payments"))
            tryCompare(screen.st, "chosen", "payments")
            const payments = screen.st.payments
            tryCompare(payments, "stage", "list", 10000)
            compare(child("hub.payments.count").text, "4 payments")
            // 31.50 of the first is left, none of the refunded one, all of the others.
            compare(child("hub.payments.kept").text, "£55.20 kept")
            child("hub.paymentRefund.pay-1")
            verify(item("hub.paymentRefund.pay-2") === null)
            look("hub-payments-1280")

            // A payment refunded in part keeps "Refund" in the list, and its sheet offers no "Refund Card".
            mouseClick(child("hub.paymentTap.pay-1"))
            compare(child("hub.paymentSheet.title").text, "Table 4")
            child("hub.paymentSheet.print")
            verify(item("hub.paymentSheet.refund") === null)
            look("hub-payment-detail-part-refunded")
            keyClick(Qt.Key_Escape)
            tryVerify(function() { return item("hub.paymentSheet.title") === null })

            mouseClick(child("hub.paymentTap.pay-4"))
            child("hub.paymentSheet.refund")
            look("hub-payment-detail")
        }

        // Each refund dialog as the flows open it, over the Hub tab.
        function test_lookRefundDialogs_data() {
            return [{ tag: "refund-progress", file: "RefundProgressDialog.qml", props: { progress: progress },
                      shown: "refundProgress.cancel" },
                    { tag: "refund-signature", file: "RefundSignatureDialog.qml", props: {},
                      shown: "refundSignature.yes" },
                    { tag: "refund-failure-unconfirmed", file: "RefundFailureDialog.qml",
                      props: { title: "Refund status unknown", unconfirmed: true,
                               text: "The card machine stopped answering. Check it before trying again." },
                      shown: "refundFailure.manual" },
                    { tag: "refund-failure-declined", file: "RefundFailureDialog.qml",
                      props: { title: "Refund declined", unconfirmed: false, text: "The card was declined." },
                      shown: "refundFailure.again" },
                    { tag: "reader-refund", file: "ReaderRefundDialog.qml",
                      props: { title: "Refund on the card reader", taken: "£12.50 taken Today 14:05 · Visa •• 4242",
                               alreadyLine: "£2.50 already refunded", amountLabel: "Amount to refund (up to £10.00)",
                               amount: "10.00", reasons: ["Wrong order", "Customer changed mind", "Quality"] },
                      shown: "readerRefund.go" },
                    { tag: "refund-notice", file: "RefundNotice.qml",
                      props: { text: "Refunded £31.50 to the card", failure: false }, shown: "refundNotice.text" }]
        }
        function test_lookRefundDialogs(data) {
            hub()
            const made = Qt.createComponent("qrc:/Tavrin/Refunds/" + data.file)
            compare(made.status, Component.Ready, made.errorString())
            const dialog = made.createObject(scene.Overlay.overlay, data.props)
            verify(dialog !== null)
            dialog.open()
            tryCompare(dialog, "opened", true, 5000)
            child(data.shown)
            look(data.tag)
            dialog.close()
            dialog.destroy()
        }
    }
}
