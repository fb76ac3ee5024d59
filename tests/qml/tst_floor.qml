import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Core
import Tavrin.Shell
import Tavrin.Terminal
import Tavrin.Floor
import "elements.js" as E

// The Tables tab of a paired counter till, drawn offscreen over the till's bench and its fake cloud: the floor plan
// at 1280 × 800 and at the widths where its tiles change (600, 599, 560, 559) with free, open, part-paid and
// merged tiles, merge mode and its question, the move and split sheets, the bill with its take-off dialog, the
// close screen of a part-paid table (its ledger and split panel), the table picker and the waiter's form. Each is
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

    readonly property var menuMessage: ({
        menuVersion: "v1", imageVersion: "1",
        menu: { categories: [{ _id: "c1", name: "Mains" }], items: [{ _id: "i1", name: "Steak", price: 30, categoryId: "c1" }] },
        staff: [{ _id: "s1", name: "Ana", role: "staff" }, { _id: "m1", name: "Bo", role: "manager" }]
    })
    readonly property var defs: (function() {
        const out = []
        for (let i = 1; i <= 12; ++i)
            out.push({ number: "" + i, name: "", room: i <= 8 ? "Main" : "Terrace", seats: 4 })
        return out
    })()

    TestCase {
        id: test
        name: "Floor"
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
        // A page pushed on the till's navigator, once it has come in and covers what is beneath.
        function page(name) {
            const found = child(name)
            const navigator = child("tillNavigator")
            tryVerify(function() { return !navigator.busy }, 5000, name + " settled")
            return found
        }
        // The floor's dialog or sheet `name` over the screen `screenName`, once it has opened.
        function opened(name, screenName) {
            const dialogs = E.find(child(screenName || "tablesScreen"), "floorDialogs")
            verify(dialogs !== null, "the floor's dialogs")
            tryVerify(function() { return dialogs.shown !== null && dialogs.shown.objectName === name }, 5000, name)
            tryCompare(dialogs.shown, "opened", true, 5000, name + " opened")
            return dialogs.shown
        }
        // Table numbers of their own for each test: the till's book keeps the tables of the tests before.
        property int nextTable: 20

        function init() {
            TestManager.setSignedIn(true)
            TestShell.unpair()
            verify(TestShell.pairAs("pos"))
            TestShell.answer("GET", "/api/device/table-defs", 200, JSON.stringify(scene.defs))
            scene.app = TestTill.start()
            verify(scene.app !== null)
            verify(TestTill.offerMenu(scene.menuMessage))
            resize(1280, 800)
            till.active = true
            child("posTabs")
        }

        function cleanup() {
            TestTill.clearTables()
            till.active = false
            TestTill.clearShift()
            TestTill.stop()
            scene.app = null
            TestManager.setSignedIn(false)
        }

        // The Tables tab with table `owing` owing and table `part` part paid (each a number of the test's own).
        property string owing: ""
        property string part: ""
        function floor() {
            owing = "" + nextTable++
            part = "" + nextTable++
            verify(TestTill.seat(owing, "Steak", 25.5) !== "")
            verify(TestTill.seat(part, "Steak", 25.5) !== "")
            verify(TestTill.payPart(part, 10))
            tabs().showTab("Tables")
            tryCompare(tabs(), "home", false)
            const screen = child("tablesScreen")
            tryVerify(function() { return screen.st !== null && screen.st.grid.count >= 12 }, 10000)
            // The part payment is on the part-paid table's tile.
            tryVerify(function() {
                const tile = item("floorCell_" + part)
                return tile !== null && tile.line2 === "Paid £10.00"
            }, 5000, "table " + part + " part paid")
            // The header's actions stand in their places once its row is laid out, after the tab's first frames.
            tryVerify(function() {
                const last = item("tables.action.split")
                return last !== null && last.mapToItem(win().contentItem, last.width, 0).x <= win().width
            }, 5000, "the header's actions in view")
            return screen
        }

        function test_lookFloor_data() {
            return [{ tag: "floor-1280", w: 1280 }, { tag: "floor-600", w: 600 }, { tag: "floor-599", w: 599 },
                    { tag: "floor-560", w: 560 }, { tag: "floor-559", w: 559 }]
        }
        function test_lookFloor(data) {
            const screen = floor()
            // The floor's own width: the window's, less the till's rail where the window is wide enough for one.
            resize(data.w, 800)
            if (screen.width !== data.w)
                resize(2 * data.w - screen.width, 800)
            tryCompare(screen.st, "screenWidth", data.w)
            compare(screen.st.compact, data.w < 600)
            compare(screen.st.inlineActions, data.w >= 560)
            const tile = child("floorCell_" + owing)
            if (!screen.st.compact)
                compare(E.findShown(tile, "floorCell.title").text, "Table " + owing)
            look(data.tag)
        }

        function test_mergeMode() {
            const screen = floor()
            mouseClick(child("tables.action.merge"))
            tryVerify(function() { return screen.st.mergeMode })
            mouseClick(child("floorCell_" + owing))
            mouseClick(child("floorCell_" + part))
            tryCompare(screen.st.selection, "length", 2)
            child("tables.mergeBar")
            look("floor-merge")
            mouseClick(child("tables.mergeGo"))
            opened("floorConfirm")
            look("floor-merge-confirm")
            mouseClick(child("confirmOk"))
            tryVerify(function() { return !screen.st.mergeMode })
            tryVerify(function() { return E.findShown(child("floorCell_" + owing), "floorCell.chip") !== null })
            look("floor-merged")
        }

        function test_moveAndSplitSheets() {
            floor()
            mouseClick(child("tables.action.move"))
            opened("moveSourceSheet")
            look("floor-move-sheet")
            keyClick(Qt.Key_Escape)
            tryVerify(function() { return E.find(child("tablesScreen"), "floorDialogs").shown === null })
            mouseClick(child("tables.action.split"))
            opened("splitSheet")
            look("floor-split-sheet")
        }

        function test_billAndTakeOff() {
            floor()
            mouseClick(child("floorCell_" + owing))
            const bill = page("tableDetailScreen")
            tryVerify(function() { return bill.st !== null && bill.st.loaded }, 10000)
            compare(child("bill.title").text, "Table " + owing)
            look("bill")
            mouseClick(child("bill.takeOff"))
            opened("takeOffDialog", "tableDetailScreen")
            look("bill-take-off")
            mouseClick(child("takeOff.cancel"))
            tryVerify(function() { return E.find(child("tableDetailScreen"), "floorDialogs").shown === null })
            mouseClick(child("bill.back"))
            tryVerify(function() { return item("tableDetailScreen") === null })
            child("tablesScreen")
        }

        function test_closeScreen() {
            floor()
            mouseClick(child("floorCell_" + part))
            const bill = page("tableDetailScreen")
            tryVerify(function() { return bill.st !== null && bill.st.loaded }, 10000)
            mouseClick(child("bill.pay"))
            const close = page("tableCloseScreen")
            tryVerify(function() { return close.st !== null && !close.st.loading }, 10000)
            look("close-ledger")
            mouseClick(child("close.tender.equal"))
            tryCompare(close.st, "splitMode", "equal")
            child("close.split")
            look("close-split")
            mouseClick(child("close.back"))
            tryVerify(function() { return item("tableCloseScreen") === null })
        }

        function test_pickMode() {
            floor()
            let picked = null
            const answer = scene.app.floorHost.pickTable(scene, "Move the booking", "Tap the table to seat them at")
            verify(answer !== null)
            answer.then(function(number) { picked = number === undefined ? "" : number })
            const picker = page("tablePickPage")
            compare(child("pick.title").text, "Move the booking")
            tryVerify(function() { return E.findShown(picker, "floorCell_4") !== null }, 10000)
            look("floor-pick")
            mouseClick(E.findShown(picker, "floorCell_4"))
            tryVerify(function() { return picked === "4" })
            tryVerify(function() { return item("tablePickPage") === null })
        }
        function test_waiterForm() {
            floor()
            till.visible = false
            const waiter = createTemporaryObject(waiterForm, scene, { host: scene.app.floorHost })
            verify(waiter !== null)
            tryVerify(function() { return waiter.st !== null && waiter.st.grid.count >= 12 }, 10000)
            child("waiterBar")
            look("floor-waiter")
            waiter.destroy()
            till.visible = true
        }
    }

    Component {
        id: waiterForm
        TablesScreen {
            anchors.fill: parent
            orderOnly: true
            z: 10
        }
    }
}
