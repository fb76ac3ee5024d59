import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Core
import Tavrin.Shell
import Tavrin.Terminal
import Tavrin.Bookings
import "elements.js" as E

// The bookings screens of a paired counter till, drawn offscreen over the till's bench and its fake cloud: the
// Reservations tab at 759 and 760 px (sheet and detail pane), the detail of a booking in every status, the form
// as a new booking, a change and a walk-in (wide and narrow) with its clock picker, the reminders dialog, the popup
// with an arrival and the reminders due, the loyalty desk waiting, showing a card and a partner pass, and the
// camera page without a camera. Each is checked for the touch look (48 px, 16 px action text, 4.5:1) and its
// picture written to build/screenshots/.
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

    Component {
        id: cameraPage
        LoyaltyCameraScan {}
    }

    readonly property var menuMessage: ({
        menuVersion: "v1", imageVersion: "1",
        menu: { categories: [{ _id: "c1", name: "Drinks" }], items: [{ _id: "i1", name: "Cola", price: 2.5, categoryId: "c1" }] },
        staff: [{ _id: "s1", name: "Ana", role: "staff" }, { _id: "m1", name: "Bo", role: "manager" }]
    })

    // The bench's clock stands at 12:00 on 15 January 2026 (13:00 UTC is 14:00 in Berlin).
    function entry(id, name, utc, status, tables, extra) {
        const b = { _id: id, customerDetails: { name: name, phone: "07700 900123", email: "guest@example.org" },
                    guestCount: 4, reserveDate: "2026-01-15T" + utc + ":00.000Z", status: status,
                    durationMinutes: 90, tableNumbers: tables, source: "web" }
        for (const k in (extra || {}))
            b[k] = extra[k]
        return b
    }
    function dayAnswer(arrivals, soon) {
        const list = [
            entry("p1", "Priya Shah", "17:00", "pending", [], { comment: "Quiet corner please" }),
            entry("c1", "Chris Bell", "18:00", "confirmed", ["4"], { allergies: "Peanuts", occasion: "Birthday" }),
            entry("a1", "Ada Park", "16:30", "arrived", ["2", "3"], { source: "opentable" }),
            entry("s1", "Sam Reed", "15:00", "seated", ["7"], { source: "walk_in", staffNote: "Regulars" }),
            entry("f1", "Fay Long", "12:00", "completed", ["5"], { source: "phone" }),
            entry("x1", "Xia Wu", "19:00", "cancelled", ["6"]),
            entry("n1", "Ned Cole", "11:00", "no_show", ["8"])
        ]
        if (soon)
            list.push(entry("r1", "Rita Moss", "11:20", "confirmed", ["9"]))
        return JSON.stringify({ date: "2026-01-15", reservations: list, waiting: 1, waitingOn: null,
                                arrivals: arrivals ? [entry("w1", "Will Hart", "18:30", "pending", [],
                                                            { allergies: "Gluten", comment: "Window seat" })] : [] })
    }

    TestCase {
        id: test
        name: "Bookings"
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
        // Whether two rows of the bookings list lie over each other: a row the list has let go of but not yet
        // destroyed keeps its place in the items while no longer drawn, where another row now stands.
        function rowsOverlap() {
            const boxes = []
            for (const id of ["p1", "c1", "a1", "s1", "f1", "x1", "n1"]) {
                const row = item("reservationRow." + id)
                if (row)
                    boxes.push(row.mapToItem(null, 0, 0, row.width, row.height))
            }
            for (let i = 0; i < boxes.length; ++i)
                for (let j = i + 1; j < boxes.length; ++j)
                    if (boxes[i].y < boxes[j].y + boxes[j].height && boxes[j].y < boxes[i].y + boxes[i].height
                            && boxes[i].x < boxes[j].x + boxes[j].width && boxes[j].x < boxes[i].x + boxes[i].width)
                        return true
            return false
        }
        // Looks once the screen is still: the book's answer is in, nothing waits to be laid out, no row lies over
        // another, no tile still fades to its colour, and no row of a list rebuilt by a late answer still stands on
        // screen beside its new one.
        function settled() {
            const book = scene.app ? scene.app.reservations : null
            if (book && book.loading)
                return false
            if (E.polishing(test, win().contentItem))
                return false
            if (rowsOverlap())
                return false
            if (E.fading(win().contentItem))
                return false
            for (const id of ["p1", "c1", "a1", "s1", "f1", "x1", "n1"])
                if (E.texts(win().contentItem, "reservationRow." + id + ".status.text").length > 1)
                    return false
            return true
        }
        function look(name) {
            tryVerify(settled, 5000, "the screen settles before " + name)
            const faults = Look.faults(scene, name)
            compare(faults.length, 0, name + ":\n    " + faults.join("\n    "))
        }
        // Scrolls the page that holds `found` until it is in sight.
        function reveal(found) {
            for (let p = found.parent; p; p = p.parent) {
                if (p.contentY === undefined || p.contentHeight === undefined)
                    continue
                const y = found.mapToItem(p.contentItem, 0, 0).y
                p.contentY = Math.max(0, Math.min(y - 24, p.contentHeight - p.height))
                break
            }
            return found
        }
        // Closes the forms, sheets and dialogs the screens opened over the window.
        function closeAll() {
            const made = win().contentItem.data
            for (let i = 0; i < made.length; ++i)
                if (made[i] && made[i].opened === true && typeof made[i].close === "function")
                    made[i].close()
            tryVerify(function() {
                for (let i = 0; i < made.length; ++i)
                    if (made[i] && made[i].visible === true && made[i].opened !== undefined)
                        return false
                return true
            })
        }

        function init() {
            TestManager.setSignedIn(true)
            TestShell.unpair()
            verify(TestShell.pairAs("pos"))
            TestShell.answer("GET", "/api/device/reservations", 200, scene.dayAnswer(false, false))
            TestShell.answer("GET", "/api/device/reservations/slots", 200,
                             JSON.stringify({ slots: [{ time: "2026-01-15T17:00:00Z", available: true },
                                                      { time: "2026-01-15T17:30:00Z", available: false },
                                                      { time: "2026-01-15T18:00:00Z", available: true }] }))
            TestShell.answer("GET", "/api/device/table-defs", 200,
                             JSON.stringify([{ number: "1", seats: 2 }, { number: "2", seats: 4 }, { number: "3", seats: 4 },
                                             { number: "4", seats: 6 }]))
            scene.app = TestTill.start()
            verify(scene.app !== null)
            verify(TestTill.offerMenu(scene.menuMessage))
            resize(1280, 800)
            till.active = true
            child("posTabs")
            tryVerify(function() { return scene.app.reservations.hasUpdated }, 10000)
        }

        function cleanup() {
            closeAll()
            till.active = false
            TestTill.clearShift()
            TestTill.stop()
            scene.app = null
            TestManager.setSignedIn(false)
        }

        function reservations() {
            tabs().showTab("Reservations")
            tryCompare(tabs(), "home", false)
            const screen = child("reservationsScreen")
            child("reservationRow.c1")
            return screen
        }

        function test_lookTheTab_data() {
            return [{ tag: "reservations-759", w: 759, wide: false }, { tag: "reservations-760", w: 760, wide: true },
                    { tag: "reservations-1280", w: 1280, wide: true }]
        }
        function test_lookTheTab(data) {
            resize(data.w, 800)
            const screen = reservations()
            compare(screen.wide, data.wide)
            // All but the cancelled booking and the one that did not come.
            verify(child("reservations.sumBookings").text.indexOf("5 reservations") >= 0, child("reservations.sumBookings").text)
            // The day's figures and the two keys share the bar without one lying over the other.
            const box = function(name) { const i = child(name); return i.mapToItem(null, 0, 0, i.width, i.height) }
            const keys = [box("reservations.walkIn"), box("reservations.newBooking")]
            for (const figure of ["reservations.sumBookings", "reservations.sumGuests", "reservations.toConfirm"])
                for (const key of keys) {
                    const f = box(figure)
                    verify(f.x + f.width <= key.x || key.x + key.width <= f.x || f.y + f.height <= key.y
                           || key.y + key.height <= f.y, figure + " lies over a key")
                }
            look(data.tag)
            mouseClick(reveal(child("reservationRow.c1.touch")))
            if (data.wide) {
                compare(child("detail.name").text, "Chris Bell")
            } else {
                tryCompare(child("detail.name"), "text", "Chris Bell")
            }
            compare(child("detail.allergy").visible, true)
            look(data.tag + "-detail")
        }

        function test_lookTheDetailInEveryStatus_data() {
            return [{ tag: "pending", id: "p1", name: "Priya Shah" }, { tag: "confirmed", id: "c1", name: "Chris Bell" },
                    { tag: "arrived", id: "a1", name: "Ada Park" }, { tag: "seated", id: "s1", name: "Sam Reed" },
                    { tag: "completed", id: "f1", name: "Fay Long" }, { tag: "cancelled", id: "x1", name: "Xia Wu" },
                    { tag: "no_show", id: "n1", name: "Ned Cole" }]
        }
        function test_lookTheDetailInEveryStatus(data) {
            reservations()
            // The row is tapped once it stands wholly in the list's sight, until the pane shows that booking (the
            // first booking to confirm may be shown before, and a tap while the list still moves lands elsewhere).
            const list = child("reservations.list")
            tryVerify(function() {
                const name = item("detail.name")
                if (name && name.text === data.name)
                    return true
                const row = item("reservationRow." + data.id)
                if (!row)
                    return false
                reveal(row)
                const y = row.mapToItem(list, 0, 0).y
                if (y >= 0 && y + row.height <= list.height)
                    mouseClick(item("reservationRow." + data.id + ".touch"))
                return false
            }, 10000, "the detail of " + data.name)
            if (data.id === "p1")
                compare(child("detail.notTold").visible, true)
            look("reservation-detail-" + data.tag)
        }

        function test_lookTheForm_data() {
            return [{ tag: "form-new-1280", w: 1280, key: "reservations.newBooking" },
                    { tag: "form-walkin-1280", w: 1280, key: "reservations.walkIn" },
                    { tag: "form-new-600", w: 600, key: "reservations.newBooking" },
                    { tag: "form-walkin-600", w: 600, key: "reservations.walkIn" }]
        }
        function test_lookTheForm(data) {
            resize(data.w, 800)
            reservations()
            mouseClick(child(data.key))
            child("form.title")
            child("form.save")
            look(data.tag)
        }

        function test_lookTheChangeForm() {
            reservations()
            mouseClick(reveal(child("reservationRow.c1.touch")))
            mouseClick(reveal(child("detail.key.Edit")))
            tryCompare(child("form.title"), "text", "Change booking")
            look("form-change-1280")
        }

        // The pickers: the month over the day strip, the clock and the tables over the form.
        function test_lookThePickers() {
            reservations()
            mouseClick(child("dayStrip.calendar"))
            child("month.title")
            look("picker-month")
            keyClick(Qt.Key_Escape)
            tryVerify(function() { return item("month.title") === null }, 5000, "the month closed")

            mouseClick(child("reservations.newBooking"))
            mouseClick(reveal(child("form.otherTime")))
            child("clock.use")
            look("picker-clock")
            mouseClick(child("clock.back"))
            tryVerify(function() { return item("clock.use") === null }, 5000, "the clock closed")

            mouseClick(reveal(child("form.tables")))
            child("tables.use")
            look("picker-tables")
            mouseClick(child("tables.back"))
            tryVerify(function() { return item("tables.use") === null }, 5000, "the tables closed")
        }

        function test_lookTheReminders() {
            reservations()
            mouseClick(child("reservations.reminders"))
            child("reminders.done")
            look("reservations-reminders")
        }

        function test_lookThePopupWithAnArrivalAndAReminder() {
            reservations()
            TestShell.answer("GET", "/api/device/reservations", 200, scene.dayAnswer(true, false))
            scene.app.reservations.refresh()
            scene.app.reservations.showSample()
            child("arrivalCard")
            child("reminderCard")
            compare(child("arrival.title").text.length > 0, true)
            // The refresh lays the rows behind the popup out anew: the picture is taken once they have settled.
            tryVerify(function() { return Look.faults(scene, "reservation-popup").length === 0 }, 5000,
                      "reservation-popup settles")
            look("reservation-popup")
            // Each card takes no tap for its first 900 ms.
            tryVerify(function() {
                const later = item("arrival.later")
                if (later)
                    mouseClick(later)
                return item("arrivalCard") === null
            }, 5000)
            tryVerify(function() {
                const gotIt = item("reminder.gotIt")
                if (gotIt)
                    mouseClick(gotIt)
                return item("reservationPopup") === null
            }, 5000)
        }

        function loyalty() {
            child("terminalHome").openRail(-2)
            const page = child("loyaltyScreen")
            tryVerify(function() { return page.activeFocus })
            tryVerify(function() { return !E.find(win().contentItem, "tillNavigator").busy })
            return page
        }
        function typeAndEnter(text) {
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
            keyClick(Qt.Key_Return)
        }

        function test_lookTheLoyaltyDesk() {
            TestShell.answer("POST", "/api/device/loyalty/card", 200,
                             JSON.stringify({ member: { name: "Ada Park", currentStamps: 7, target: 10,
                                                        reward: "A free coffee", rewardReady: false } }))
            loyalty()
            child("loyalty.waiting")
            look("loyalty-waiting")
            typeAndEnter("xx0123456789ABCDEF01234567")
            child("loyalty.card")
            compare(child("loyalty.name").text, "Ada Park")
            look("loyalty-card")
            mouseClick(child("loyalty.next"))
            child("loyalty.waiting")
            typeAndEnter("DERAVEZOZUV:acme:NHS:ABCDEFGH23")
            child("loyalty.partner")
            look("loyalty-partner")
            typeAndEnter("hello")
            compare(child("loyalty.error").text, "That is not a loyalty card.")
            keyClick(Qt.Key_Escape)
            tryVerify(function() { return item("loyaltyScreen") === null })
        }

        // The camera page on a till without a camera scanner says why, passes the look and answers nothing.
        function test_lookTheCameraPageWithoutACamera() {
            const page = cameraPage.createObject(win().contentItem)
            const answers = []
            page.answered.connect(function(value) { answers.push(value) })
            page.open()
            tryVerify(function() { return page.opened })
            tryVerify(function() { return child("camera.failed").visible })
            look("loyalty-camera")
            mouseClick(child("camera.back"))
            tryCompare(answers, "length", 1)
            compare(answers[0], undefined)
            tryVerify(function() { return !page.visible })
            page.destroy()
        }
    }
}
