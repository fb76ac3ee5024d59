import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Core
import Tavrin.Shell
import Tavrin.Terminal
import Tavrin.TillFrame
import "elements.js" as E

// The till as a paired counter till shows it: it opens on its home screen; the manager tabs open only after a
// manager's approval (a refusal, or an answer after the shell has gone, changes nothing); the home screen's
// arrange mode (the 400 ms press, a tap beside the tiles, the 30 s idle end, the handle, "Put back"); the clock-in
// code and the sign-in sheets; and the look check with a picture of every till screen, sheet and dialog.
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
        id: layoutComponent
        TillLayoutScreen {}
    }

    readonly property var menuMessage: ({
        menuVersion: "v1", imageVersion: "1",
        menu: {
            categories: [
                { _id: "c1", name: "Mains", posSlot: "top", posOrder: 0 },
                { _id: "c2", name: "Drinks", posSlot: "side", posOrder: 0 },
                { _id: "c3", name: "Sides" }, { _id: "c4", name: "Desserts" }
            ],
            items: [
                { _id: "i1", name: "Burger", price: 9.5, categoryId: "c1",
                  options: [{ name: "Extras", values: [{ value: "Cheese" }, { value: "Bacon", available: false }] }] },
                { _id: "i2", name: "Cola", price: 2.5, categoryId: "c2" },
                { _id: "i3", name: "Chips", price: 3, categoryId: "c3", branchDisabled: true },
                { _id: "i4", name: "Old pie", price: 4, categoryId: "c3", isActive: false }
            ]
        },
        staff: [ { _id: "s1", name: "Ana", role: "staff" }, { _id: "m1", name: "Bo", role: "manager" } ]
    })

    TestCase {
        id: test
        name: "Till"
        when: windowShown

        function win() { return scene.Window.window }
        function item(name) { return E.findShown(win().contentItem, name) }
        function child(name) {
            let found = null
            tryVerify(function() { found = item(name); return found !== null }, 5000, name)
            return found
        }
        function shell() { return child("posTabs") }
        function tabs() { return shell().tabsState }
        function home() { return child("terminalHome").homeState }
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
        function tile(id) { return child("home-" + id) }
        function centreOf(i) { return i.mapToItem(scene, i.width / 2, i.height / 2) }

        function init() {
            TestManager.setSignedIn(false)
            TestManager.setSignInWorks(false)
            TestShell.unpair()
            verify(TestShell.pairAs("pos"))
            scene.app = TestTill.start()
            verify(scene.app !== null)
            verify(TestTill.offerMenu(scene.menuMessage))
            resize(1280, 800)
            till.active = true
            shell()
        }

        function cleanup() {
            for (let i = 0; i < 4; ++i) {
                if (!(item("confirmTitle") || item("pinName") || item("whoIsOnHeading") || item("clockTitle")
                      || item("pickerHeading")))
                    break
                keyClick(Qt.Key_Escape)
            }
            till.active = false
            TestTill.clearShift()
            TestTill.stop()
            scene.app = null
        }

        function test_aPairedTillOpensOnItsHomeScreen() {
            compare(tabs().tabs, ["Home", "Sales", "Orders", "Tables", "Reservations", "Collections", "Cash",
                                  "Stock", "Hub", "Report", "Cold"])
            verify(child("terminalHome").visible)
            tryVerify(function() { return TestTill.logCount("the till opened on its home screen") >= 1 })
        }

        // The fonts of every text made under `item` (shown or not, empty or not), or only of the texts drawn.
        function textFonts(item, drawnOnly, into) {
            if (!item || (drawnOnly && item.visible === false))
                return into
            if (item.font !== undefined && item.text !== undefined && item.elide !== undefined
                    && (!drawnOnly || String(item.text) !== ""))
                into[item.font.family + " " + item.font.pixelSize + " px " + item.font.weight] = true
            const kids = item.children || []
            for (let i = 0; i < kids.length; ++i)
                textFonts(kids[i], drawnOnly, into)
            return into
        }

        // A text makes its font even while it is hidden or empty: the home screen, the hub badge on it and the
        // online-order notice over it make only texts that their first frame draws.
        function test_theHomeMakesOnlyTheFontsItDraws() {
            const homeScreen = child("terminalHome")
            const notice = E.find(win().contentItem, "webArrivalNotice")
            verify(notice !== null)
            compare(notice.visible, false)
            tryVerify(function() { return tabs().firstFrameDrawn })
            const made = textFonts(notice, false, textFonts(homeScreen, false, {}))
            const drawn = textFonts(homeScreen, true, {})
            verify(Object.keys(drawn).length > 0)
            for (const font in made)
                verify(drawn[font] === true, "made but not drawn: " + font)
        }

        function test_managerTabsAskAndARefusalChangesNothing() {
            mouseClick(tile("Tables"))
            tryCompare(tabs(), "home", false)
            compare(tabs().tabs[tabs().tab], "Tables")
            PosHome.go()
            tryCompare(tabs(), "home", true)
            // Declined: the only manager is asked for the PIN, and the sheet is left.
            tabs().showTab("Report")
            compare(child("pinName").text, "Bo")
            keyClick(Qt.Key_Escape)
            tryVerify(function() { return item("pinName") === null })
            compare(tabs().home, true)
            compare(tabs().tabs[tabs().tab], "Tables")
            // Approved while the home screen is raised: it lowers and shows Report.
            TestManager.setSignedIn(true)
            tabs().showTab("Report")
            tryCompare(tabs(), "home", false)
            compare(tabs().tabs[tabs().tab], "Report")
        }

        function test_anApprovalThatComesAfterTheShellHasGoneChangesNothing() {
            tabs().showTab("Stock")
            child("pinName")  // Bo, the only manager, is asked for the PIN
            till.active = false
            tryVerify(function() { return item("pinName") === null })
            verify(scene.app !== null)
        }

        function test_aLongPressStartsArrangingATapBesideEndsIt() {
            const h = home()
            const sales = tile("Sales")
            const c = centreOf(sales)
            mousePress(scene, c.x, c.y)
            tryCompare(h, "arranging", true, 2000)
            compare(h.picked, "Sales")
            mouseRelease(scene, c.x, c.y)
            compare(tabs().home, true)  // the press did not open Sales
            // While arranging a tap selects without opening.
            mouseClick(tile("Orders"))
            compare(h.picked, "Orders")
            compare(tabs().home, true)
            // A tap beside the tiles ends the mode.
            mouseClick(scene, 640, 400)
            tryCompare(h, "arranging", false)
            // A short tap opens Sales.
            mouseClick(tile("Sales"))
            tryCompare(tabs(), "home", false)
            compare(tabs().tabs[tabs().tab], "Sales")
        }

        function test_theHandleGrowsTheTileAndPutBackReturnsIt() {
            const h = home()
            const before = h.tile("Sales").unit
            mousePress(tile("Sales"))
            tryCompare(h, "arranging", true, 2000)
            mouseRelease(tile("Sales"))
            const handle = child("home-size")
            const p = centreOf(handle)
            mousePress(scene, p.x, p.y)
            mouseMove(scene, p.x + 5, p.y + 5)
            mouseMove(scene, p.x + 10, p.y + 10)
            mouseRelease(scene, p.x + 10, p.y + 10)
            tryVerify(function() { return Math.abs(h.tile("Sales").unit - (before + 20)) < 0.5 })
            // "Back" keeps it; "Put back" returns every tile to its own place and size, and the mode stays on.
            mouseClick(child("arrange_reset"))
            mouseClick(child("confirmCancel"))
            tryVerify(function() { return item("confirmTitle") === null })
            compare(Math.round(h.tile("Sales").unit), Math.round(before + 20))
            mouseClick(child("arrange_reset"))
            mouseClick(child("confirmOk"))
            tryVerify(function() { return Math.abs(h.tile("Sales").unit - before) < 0.5 })
            compare(h.arranging, true)
            compare(h.picked, "")
        }

        function test_arrangingEndsAfterItsIdleTime() {
            const h = home()
            h.idleMs = 150
            mousePress(tile("Cash"))
            tryCompare(h, "arranging", true, 2000)
            mouseRelease(tile("Cash"))
            tryCompare(h, "arranging", false, 3000)
            compare(h.picked, "")
        }

        function test_anExtraSwitchesOnlyAfterAManagerAndSaysNoOneWithoutStaff() {
            TestShell.answer("POST", "/api/device/menu/option-availability", 200, "{}")
            TestManager.setSignedIn(true)
            tabs().showTab("Stock")
            tryCompare(tabs(), "home", false)
            const stock = child("menu86Screen").stock
            tryVerify(function() { return stock.hasMenu })
            TestManager.setSignedIn(false)
            stock.section = "extras"
            compare(stock.rows[0].name, "Bacon")
            // Refused: nothing is sent.
            mouseClick(child("stockRow_0"))
            compare(child("pinName").text, "Bo")
            keyClick(Qt.Key_Escape)
            tryVerify(function() { return item("pinName") === null })
            compare(TestTill.requests("POST", "/api/device/menu/option-availability"), 0)
            // Approved: sent at once, without "by" while nobody is signed in at the till.
            TestManager.setSignedIn(true)
            mouseClick(child("stockRow_0"))
            tryVerify(function() { return TestTill.requests("POST", "/api/device/menu/option-availability") === 1 })
            compare(JSON.parse(TestShell.bodiesTo("POST", "/api/device/menu/option-availability")[0]),
                    { value: "Bacon", active: true })
            tryCompare(stock, "busy", false)
        }

        // --- the look check, with a picture of every till screen, sheet and dialog ----------------------------------

        function test_lookHome_data() {
            return [{ tag: "till-home-1280x800", w: 1280, h: 800 }, { tag: "till-home-800x1280", w: 800, h: 1280 },
                    { tag: "till-home-1920x1080", w: 1920, h: 1080 }]
        }
        function test_lookHome(data) {
            resize(data.w, data.h)
            TestTill.setStaff("Ana")
            tryVerify(function() { return home().signLabel === "Ana" })
            compare(home().tall, data.h > 1.2 * data.w)
            look(data.tag)
        }

        // The online-order notice over the home, once it has an order to tell of.
        function test_lookOnlineOrderNotice() {
            const notice = E.find(win().contentItem, "webArrivalNotice")
            notice.title = "Online order #AB12"
            compare(child("webArrivalTitle").text, "Online order #AB12")
            verify(child("webArrivalDismiss") !== null)
            compare(notice.height, 72)
            look("till-home-online-order")
        }

        function test_lookArrangeMode() {
            mousePress(tile("Sales"))
            tryCompare(home(), "arranging", true, 2000)
            mouseRelease(tile("Sales"))
            child("homeArrangeBar")
            look("till-home-arranging")
        }

        function test_lookShell_data() {
            return [{ tag: "till-shell-839x800", w: 839, h: 800, rail: false },
                    { tag: "till-shell-840x800", w: 840, h: 800, rail: true }]
        }
        function test_lookShell(data) {
            resize(data.w, data.h)
            mouseClick(tile("Tables"))
            tryCompare(tabs(), "home", false)
            compare(item("tabRail") !== null, data.rail)
            compare(item("posHomeButton") !== null, !data.rail)
            look(data.tag)
        }

        // The Sales tab shows the register; a product tapped and charged opens the till's checkout over the tab
        // shell; cash ends the sale, which the day book holds once, and the checkout goes again.
        function test_theSalesTabRingsAndTheCheckoutTakesCash() {
            tabs().showTab("Sales")
            tryCompare(tabs(), "home", false)
            const screen = child("registerScreen")
            tryVerify(function() { return screen.visible && screen.register !== null })
            tryVerify(function() { return item("register.wide") !== null })
            look("till-sales")
            screen.register.tapProduct("i2")
            tryVerify(function() { return screen.register.ticket.itemCount === 1 })
            mouseClick(child("ticketPanel.main"))
            const page = child("checkoutPage")
            tryVerify(function() { return page.visible && item("keyCash") !== null })
            verify(item("registerScreen") === null)  // hidden: nothing beneath the checkout takes a touch
            look("till-checkout")
            mouseClick(child("key5"))
            mouseClick(child("keyCash"))
            mouseClick(child("summaryMain"))  // "Confirm · print receipt"
            tryVerify(function() { return !page.visible }, 10000)
            tryVerify(function() { return TestTill.sales().length === 1 }, 10000)
            verify(TestTill.hasSale(TestTill.sales()[0]))
            tryVerify(function() { return screen.register.ticket.itemCount === 0 })
            compare(TestTill.sales().length, 1)
        }

        // The register's till layout link opens the layout screen on the till's navigator and hears it close.
        function test_theTillLayoutLinkOpensTheLayoutScreen() {
            const layout = child("terminalRoleApp").tillLayout
            verify(layout !== null)
            layout.openRequested()
            const screen = child("tillLayoutScreen")
            screen.close()
            tryVerify(function() { return item("tillLayoutScreen") === null })
            tryVerify(function() { return item("posTabs") !== null })
        }

        function test_lookLayout() {
            const page = child("terminalRoleApp").openPage(layoutComponent, { app: scene.app })
            child("tillLayoutScreen")
            tryVerify(function() { return item("posTabs") === null })  // the page has come in over the tabs
            tryVerify(function() { return page.layout.top.length === 1 && page.layout.side.length === 1 })
            look("till-layout")
        }

        function test_lookStock() {
            TestManager.setSignedIn(true)
            tabs().showTab("Stock")
            tryCompare(tabs(), "home", false)
            const stock = child("menu86Screen")
            tryVerify(function() { return stock.stock.hasMenu })
            compare(stock.stock.offText, "2 off sale")
            look("till-stock")
        }

        // A new shop's starter items before they have prices: Sales and Stock say so, and their key leads to pricing.
        function test_lookAMenuWaitingForItsPrices() {
            // Nothing is on sale, so the bench does not count it as a menu.
            TestTill.offerMenu({
                menuVersion: "v2", imageVersion: "1",
                menu: {
                    categories: [{ _id: "c1", name: "Hot drinks" }],
                    items: [{ _id: "p1", name: "Latte", categoryId: "c1", price: 0, isActive: false, needsPrice: true },
                            { _id: "p2", name: "Tea", categoryId: "c1", price: 0, isActive: false, needsPrice: true }]
                },
                staff: scene.menuMessage.staff
            })
            tabs().showTab("Sales")
            tryCompare(tabs(), "home", false)
            compare(child("register.awaitingPrices").text, "Every item on the menu is waiting for its price.")
            compare(child("register.loadMenu").text, "Set prices")
            look("till-sales-awaiting-prices")
            TestManager.setSignedIn(true)
            tabs().showTab("Stock")
            const stock = child("menu86Screen")
            tryVerify(function() { return stock.stock.awaitingPrices })
            compare(child("stockAwaitingPrices").text, "Every item on the menu is waiting for its price.")
            compare(child("stockLoadMenu").text, "Set prices")
            look("till-stock-awaiting-prices")
        }

        function test_lookClockCode_data() {
            return [
                { tag: "till-clock-code", status: 200, body: '{"url":"https://attendance.example/c/123","ttlSeconds":"90"}',
                  shown: "clockCode" },
                { tag: "till-clock-expired", status: 200, body: '{"url":"https://attendance.example/c/1","ttlSeconds":0}',
                  shown: "clockExpired" },
                { tag: "till-clock-error", status: 404, body: "{}", shown: "clockError" }
            ]
        }
        function test_lookClockCode(data) {
            TestShell.answer("GET", "/api/device/attendance-qr", data.status, data.body)
            mouseClick(tile("Clock-In"))
            child("clockTitle")
            child(data.shown)
            if (data.shown === "clockError")
                compare(child("clockError").text,
                        "Attendance token not configured for this branch yet. Please contact a manager.")
            if (data.shown === "clockCode")
                tryCompare(child("clockCountdownText"), "text", "Expires in: 90s")
            look(data.tag)
            mouseClick(child("clockClose"))
            tryVerify(function() { return item("clockTitle") === null })
        }

        function test_lookSignInSheets() {
            mouseClick(tile("Sign in"))
            compare(child("whoIsOnHeading").text, "Staff Attendance & Shifts")
            look("till-sheet-signed-out")
            keyClick(Qt.Key_Escape)
            tryVerify(function() { return item("whoIsOnHeading") === null })
            TestTill.setStaff("Ana")
            TestTill.setStaff("Bo")
            tryVerify(function() { return home().signLabel === "Bo +1" })
            mouseClick(tile("Sign in"))
            compare(child("whoIsOnHeading").text, "On now: Ana, Bo")
            compare(E.texts(win().contentItem, "whoIsOnTitle")[3], "Sign Bo out")
            look("till-sheet-signed-in")
        }
    }
}
