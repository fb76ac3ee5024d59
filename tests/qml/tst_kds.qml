import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Core
import Tavrin.Kitchen
import "elements.js" as E

// The kitchen display of a paired device, drawn offscreen over a real kitchen role app on the shell bench's fake
// cloud: the staff gate (sign-in off opens at once; an empty roster's three texts; "?" for a nameless member; the
// PIN sheet's 6 digits for a manager or owner, 4 for the rest), and the kitchen screen at 1920 x 1080 and
// 800 x 1280 with the compact bar, the lanes, the "all" grid, one column, the undo bar, a cancelled card and an
// allergy card; a card's "Details" opening the order's journey sheet; the menu and the bell volume dialog. Each is
// checked for the touch look (48 px, 16 px action text, 4.5:1) and its picture written to build/screenshots/.
Item {
    id: scene
    width: 1920
    height: 1080

    property QtObject app: null

    Loader {
        id: kitchen
        anchors.fill: parent
        active: false
        sourceComponent: KdsApp {
            app: scene.app
        }
    }

    // An order of the bench's day, created `ago` minutes before its noon, with lines for the given stations.
    function order(id, ago, stations, extra) {
        const items = []
        for (const s of stations)
            items.push({ name: "Dish of the " + s, quantity: 1 + items.length, subtotal: 4.5, station: s })
        const created = new Date(TestKitchenApp.now())
        created.setMinutes(created.getMinutes() - ago)
        const pad = n => (n < 10 ? "0" : "") + n
        const day = created.getFullYear() + "-" + pad(created.getMonth() + 1) + "-" + pad(created.getDate())
        const o = { _id: id, orderNumber: "CROW-" + id, status: "received", orderType: "collection", source: "pos",
                    paymentStatus: "paid", items: items, totalAmount: 9.5, currency: "GBP",
                    createdAt: day + "T" + pad(created.getHours()) + ":" + pad(created.getMinutes()) + ":00" }
        for (const k in (extra || {}))
            o[k] = extra[k]
        return o
    }
    function busy() {
        return [
            order("101", 2, ["grill", "bar"], { takenBy: "Ada" }),
            order("102", 9, ["grill"], { status: "preparing", note: "No onions, sauce on the side",
                                        customerDetails: { name: "Sam Carter" } }),
            order("103", 16, ["grill"], { status: "accepted", allergens: ["Milk", "Peanuts"], tableNumber: "4",
                                         orderType: "table" }),
            order("104", 4, ["grill"], { status: "cancelled", cancelReason: "Customer left" }),
            order("105", 1, ["grill"], { pickupAt: "2026-01-15T12:30:00+00:00",
                                        items: [{ name: "Burger", quantity: 2, station: "grill", seat: 2,
                                                  allergens: ["Gluten"], comment: "well done",
                                                  selectedOptions: [{ optionName: "Sauce", value: "BBQ" },
                                                                    { optionName: "no", value: "Pickles" }] }] }),
            order("106", 30, ["grill"], { status: "preparing" }),
            order("107", 40, ["grill"])
        ]
    }

    TestCase {
        id: test
        name: "KitchenDisplay"
        when: windowShown

        function win() { return scene.Window.window }
        function item(name) { return E.findShown(win().contentItem, name) }
        function child(name) {
            let found = null
            tryVerify(function() { found = item(name); return found !== null }, 5000, name)
            return found
        }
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
        // The pulsing allergy frame is drawn whatever its swing; the cards' texts are measured on their own ground.
        function look(name) {
            const faults = Look.faults(scene, name)
            compare(faults.length, 0, name + ":\n    " + faults.join("\n    "))
        }
        function open(station, signIn) {
            verify(TestKitchenApp.pair(station, signIn))
            TestKitchenApp.setLanes(0)
            TestKitchenApp.setProductTotals(true)
            scene.app = TestKitchenApp.start()
            verify(scene.app !== null)
            kitchen.active = true
            child("kdsApp")
        }
        function screen() { return child("kdsScreen") }

        function init() {
            resize(1920, 1080)
        }
        function cleanup() {
            for (let i = 0; i < 3; ++i) {
                if (!(item("confirmTitle") || item("kdsMenu.lanes") || item("pinSheet")))
                    break
                keyClick(Qt.Key_Escape)
            }
            kitchen.active = false
            TestKitchenApp.stop()
            scene.app = null
        }

        function test_gate_1_signInOffOpensAtOnce() {
            open("grill", false)
            screen()
            verify(item("kdsSignIn") === null)
            compare(child("kdsEmptyText").text, "No active orders")
            look("kds-empty-1920x1080")
        }

        function test_gate_2_emptyRosterShowsItsThreeTexts() {
            open("grill", true)
            compare(child("gateHeading").text, "Who is on the pass?")
            compare(child("gateSubheading").text, "Pick your name, then your PIN.")
            compare(child("gateEmpty").text,
                    "No kitchen staff in the roster yet — add them in the web panel under Staff.")
            verify(item("kdsScreen") === null)
            look("kds-gate-empty")
        }

        function test_gate_3_membersAskForTheirDigits() {
            open("grill", true)
            verify(TestKitchenApp.offerMenu([{ _id: "s1", name: "Ana", role: "staff" },
                                             { _id: "s2", name: "", role: "manager" },
                                             { _id: "s3", name: "Olu", role: "owner" }],
                                           [{ _id: "i1", name: "Burger", price: 9 }]))
            compare(child("gateAvatar.s1").text, "A")
            compare(child("gateAvatar.s2").text, "?")
            compare(scene.app.roster.rowOf("s1").digits, 4)
            compare(scene.app.roster.rowOf("s2").digits, 6)
            compare(scene.app.roster.rowOf("s3").digits, 6)
            look("kds-gate")
            // The PIN sheet asks an owner for 6 digits and a member of staff for 4; dismissed, the gate stays.
            const cases = [["s3", 6], ["s1", 4]]
            for (const c of cases) {
                mouseClick(child("gateMember." + c[0]))
                tryVerify(function() { return count(win().contentItem, "pinDot") === c[1] }, 5000, c[0] + " digits")
                if (c[0] === "s3")
                    look("kds-gate-pin")
                keyClick(Qt.Key_Escape)
                tryVerify(function() { return count(win().contentItem, "pinDot") === 0 }, 5000, "the sheet closes")
                verify(item("kdsScreen") === null)
            }
            // Accepted, it opens and stays open.
            scene.app.signIn("Olu")
            screen()
            verify(item("kdsSignIn") === null)
        }

        function test_screen_data() {
            return [{ tag: "kds-lanes-1920x1080", w: 1920, h: 1080, lanes: 6 },
                    { tag: "kds-lanes-800x1280", w: 800, h: 1280, lanes: 2 },
                    { tag: "kds-column-500x900", w: 500, h: 900, lanes: 0 }]
        }
        function test_screen(data) {
            resize(data.w, data.h)
            open("grill", false)
            verify(TestKitchenApp.showOrders(scene.busy()))
            const s = screen()
            tryVerify(function() { return s.kds.onScreenCount > 0 }, 5000)
            const bar = child("kdsTopBar")
            compare(bar.compact, data.w < 900)
            compare(child("kdsStation").text, "GRILL")
            if (data.lanes === 0) {
                // One column: every shown order.
                verify(s.kds.oneColumn)
                compare(s.kds.onScreenCount, s.kds.shownCount)
            } else {
                // Lanes beside the rail, the rest waiting.
                verify(!s.kds.oneColumn)
                compare(s.kds.lanes, data.lanes)
                verify(item("kdsRail") !== null)
                compare(s.kds.onScreenCount, Math.min(5, data.lanes))
                compare(child("kdsWaiting").text, "+" + (s.kds.shownCount - s.kds.onScreenCount) + " waiting")
            }
            // Narrower than 900 px the bell and printer go into the menu.
            if (data.w < 900)
                verify(item("kdsBell") === null)
            else
                compare(child("kdsBell").tip, "New-order bell on")
            // Preparing first, then the rest oldest first; the cancelled ticket shows with its band.
            compare(s.kds.cards.keys()[0], "106")
            compare(child("statusChip.106").text, "PREPARING")
            compare(child("cardAge.106").text, "30m")
            look(data.tag)
        }

        function test_screen_2_bumpOffersTheUndoAndTheAllViewShowsAGrid() {
            open("grill", false)
            verify(TestKitchenApp.showOrders(scene.busy()))
            const s = screen()
            tryVerify(function() { return s.kds.onScreenCount > 0 }, 5000)
            mouseClick(child("bump.107"))
            tryCompare(child("kdsUndoLabel"), "text", "↶ UNDO  60s")
            compare(child("kdsUndoText").text, "#107 marked started")
            look("kds-undo-1920x1080")
            mouseClick(child("kdsUndo"))
            tryVerify(function() { return item("kdsUndoBar") === null }, 5000)

            mouseClick(child("kdsMode"))
            tryCompare(s.kds, "all", true)
            tryVerify(function() { return item("kdsGrid") !== null }, 5000)
            compare(child("kdsModeLabel").text.indexOf("ALL"), 0)
            look("kds-all-1920x1080")
            mouseClick(child("kdsMode"))
            tryCompare(s.kds, "all", false)
        }

        // "Details" on a card opens the order's journey sheet over the kitchen screen, from the kitchen's own feed;
        // closed, the screen is there as it was.
        function test_screen_4_detailsOpenTheJourneySheet_data() {
            return [{ tag: "kds-details-1920x1080", w: 1920, h: 1080, id: "102", ref: "#102" },
                    { tag: "kds-details-500x900", w: 500, h: 900, id: "103", ref: "#103" }]
        }
        function test_screen_4_detailsOpenTheJourneySheet(data) {
            resize(data.w, data.h)
            open("grill", false)
            verify(TestKitchenApp.showOrders(scene.busy()))
            const s = screen()
            tryVerify(function() { return s.kds.onScreenCount > 0 }, 5000)
            mouseClick(child("cardDetails." + data.id))
            tryVerify(function() { return item("journey.ref") !== null }, 5000, "the journey sheet opens")
            compare(child("journey.ref").text, data.ref)
            verify(item("kdsOrderDetails") === null)
            // The pass prints its kitchen ticket from the sheet as from the card.
            child("journey.button.print")
            look(data.tag)
            mouseClick(child("journey.close"))
            tryVerify(function() { return item("journey.ref") === null }, 5000, "the sheet closes")
            compare(s.kds.onScreenCount > 0, true)
        }

        function test_screen_3_theCancelledTicketIsPulled() {
            resize(800, 1280)
            open("grill", false)
            verify(TestKitchenApp.showOrders([scene.order("104", 4, ["grill"], { status: "cancelled" }),
                                              scene.order("103", 16, ["grill"], { allergens: ["Milk"] })]))
            const s = screen()
            tryVerify(function() { return s.kds.onScreenCount === 2 }, 5000, "on screen: " + s.kds.cards.keys())
            child("cancelBand")
            child("allergyText")
            look("kds-cancelled-allergy-800x1280")
            mouseClick(child("ticketPulled.104"))
            tryCompare(s.kds, "onScreenCount", 1)
        }

        function test_menu_andTheBellVolume() {
            resize(800, 1280)
            open("grill", false)
            const s = screen()
            mouseClick(child("kdsMenuButton"))
            compare(child("kdsMenuText.lanes").text, "Tickets on screen: Auto")
            child("kdsMenu.bell")
            look("kds-menu-compact")
            tryVerify(function() {
                return child("kdsMenu.lanes").mapToItem(null, 0, 0).y > child("kdsMenu.refresh").mapToItem(null, 0, 0).y
            }, 5000)
            mouseClick(child("kdsMenu.lanes"))
            tryCompare(s.kds, "laneSetting", 3)
            tryVerify(function() { return item("kdsMenu.lanes") === null }, 5000, "the menu closes")
            // No channel answers for the volume here: the message says so.
            mouseClick(child("kdsMenuButton"))
            const menu = findDialog(s, "kdsMenu")
            tryCompare(menu, "opened", true)
            // The entries are laid out one under another before a tap is aimed at one.
            tryVerify(function() {
                return child("kdsMenu.unpair").mapToItem(null, 0, 0).y > child("kdsMenu.volume").mapToItem(null, 0, 0).y
            }, 5000)
            mouseClick(child("kdsMenu.volume"))
            tryVerify(function() {
                const t = E.find(win().contentItem, "noticeText")
                return t !== null && t.text === "This screen cannot change its own volume."
            }, 5000)
            // The dialog as a device that reports its level shows it.
            const dialog = findDialog(s, "kdsBellVolume")
            dialog.show(3, 7)
            tryCompare(dialog, "opened", true)
            compare(child("kdsVolumeSlider").value, 3)
            look("kds-bell-volume")
            mouseClick(child("confirmOk"))
            tryCompare(dialog, "opened", false)
        }
        function count(item, name) {
            let n = item.objectName === name && item.visible ? 1 : 0
            for (let i = 0; i < item.children.length; ++i)
                n += count(item.children[i], name)
            return n
        }
        function findDialog(owner, name) {
            for (let i = 0; i < owner.resources.length; ++i)
                if (owner.resources[i].objectName === name)
                    return owner.resources[i]
            for (let i = 0; i < owner.children.length; ++i)
                if (owner.children[i].objectName === name)
                    return owner.children[i]
            return null
        }
    }
}
