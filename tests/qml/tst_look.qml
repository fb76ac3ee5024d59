import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Core
import Tavrin.Screens
import Tavrin.Shell
import "elements.js" as E

// The look check over every screen and dialog the application has, in the sizes the shops use: touch targets of
// 48 px, action text of 16 px and text contrast of 4.5:1 (see look_check.h). Each check also writes the screen's
// picture to build/screenshots/. A new screen joins with a test function here that brings it on screen and calls
// `look("name")`.
Item {
    id: scene
    width: 1280
    height: 800

    // The real root page: root view, customer-display split, desktop scaling, the application, the root's
    // questions.
    Main {
        id: root
        anchors.fill: parent
    }

    // A till's screen for the shared elements that find the till's stores in the calling screen's tree.
    Item {
        id: till
        anchors.fill: parent
        visible: false
        property QtObject tableStore: TestElements.newTableStore()
        property QtObject menuRepo: TestElements.newMenuRepo([
            { _id: "s1", name: "Ana", role: "staff" }, { _id: "m1", name: "Bo", role: "manager" },
            { _id: "o1", name: "Cy", role: "owner" }
        ])
    }

    Loader {
        id: element
        anchors.fill: parent
        active: false
    }

    TestCase {
        id: test
        name: "Look"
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
            // The test's view keeps its content at the size it first had; sheets lay themselves out in it.
            win().contentItem.width = w
            win().contentItem.height = h
        }

        // A dialog or sheet, found by its object name (in `within`, or anywhere).
        function popup(name, within) {
            let found = null
            tryVerify(function() {
                found = within ? findChild(within, name) : (findChild(scene, name) || findChild(win().contentItem, name))
                return found !== null
            }, 5000, name)
            tryCompare(found, "opened", true)
            return found
        }

        // The check itself: no fault in what is on screen now.
        function look(name) {
            const faults = Look.faults(scene, name)
            compare(faults.length, 0, name + ":\n    " + faults.join("\n    "))
        }

        function gatePage() {
            const gate = findChild(root, "roleGateView")
            return gate ? gate.page : null
        }

        function setupPage() { return child("setupScreen") }

        // Scrolls the page that holds `item` until it is in sight.
        function reveal(item) {
            for (let p = item.parent; p; p = p.parent) {
                if (p.contentY === undefined || p.contentHeight === undefined)
                    continue
                const y = item.mapToItem(p.contentItem, 0, 0).y
                p.contentY = Math.max(0, Math.min(y - 24, p.contentHeight - p.height))
                break
            }
            return item
        }

        function initTestCase() {
            TestShell.showRootView()
        }

        function init() {
            TestShell.unpair()
            resize(1280, 800)
            tryVerify(function() { const p = gatePage(); return p !== null && p.objectName === "unpairedFrame" })
            element.active = false
            till.visible = false
            root.visible = true
        }

        function cleanup() {
            // A question left open is answered no; sheets and dialogs still open close with the back key.
            const question = findChild(root, "rootQuestion")
            if (question && question.visible)
                mouseClick(item("confirmCancel"))
            for (let i = 0; i < 3; ++i) {
                if (!(item("confirmTitle") || item("pinName") || item("padTitle") || item("pickerHeading")
                      || item("serverField")))
                    break
                keyClick(Qt.Key_Escape)
            }
        }

        function test_welcome_data() {
            return [
                { tag: "welcome-1280x800", w: 1280, h: 800 },
                { tag: "welcome-900x800", w: 900, h: 800 },
                { tag: "welcome-899x800", w: 899, h: 800 },
                { tag: "welcome-800x1280", w: 800, h: 1280 }
            ]
        }
        function test_welcome(data) {
            resize(data.w, data.h)
            child("welcomeView")
            look(data.tag)
        }

        // A phone: its window is its whole display, so nothing is drawn shrunk (the test platform's display is
        // larger, so the frame is shown without the root page's desktop scaling).
        function test_welcomeAndPairingOnAPhone() {
            resize(360, 720)
            root.visible = false
            element.sourceComponent = unpairedFrame
            element.active = true
            const setup = findChild(element.item, "setupScreen")
            verify(setup)
            tryVerify(function() { return findChild(element.item, "welcomeView") !== null })
            look("welcome-360x720")
            setup.setupState.showPairing(true)
            tryVerify(function() { return findChild(element.item, "pairingView") !== null })
            look("pairing-360x720")
        }

        function test_welcomeWhileBusy() {
            const setup = setupPage()
            const welcome = child("welcomeView")
            // What a running set-up shows: every card and the button disabled.
            welcome.busy = true
            look("welcome-busy-1280x800")
            welcome.busy = Qt.binding(function() { return setup.setupState.busy })
        }

        function test_pairing_data() {
            return [
                { tag: "pairing-1280x800", w: 1280, h: 800, error: false },
                { tag: "pairing-800x1280", w: 800, h: 1280, error: false },
                { tag: "pairing-error-800x1280", w: 800, h: 1280, error: true }
            ]
        }
        function test_pairing(data) {
            resize(data.w, data.h)
            const setup = setupPage()
            setup.setupState.showPairing(true)
            child("pairingView")
            if (data.error) {
                mouseClick(child("setup.pair"))
                tryVerify(function() { return child("setup.error").text !== "" })
            }
            look(data.tag)
            setup.setupState.showPairing(false)
        }

        function test_serverDialog() {
            const dialog = findChild(root, "serverDialog")
            verify(dialog)
            dialog.open()
            tryCompare(dialog, "opened", true)
            look("server-dialog")
            keyClick(Qt.Key_Escape)
            tryCompare(dialog, "visible", false)
        }

        function test_branchMasterQuestion() {
            TestShell.answerPairingAs("pos")
            const setup = setupPage()
            setup.setupState.showPairing(true)
            for (const d of "123456")
                setup.setupState.digit(d)
            setup.setupState.pair()
            popup("rootQuestion")
            look("branch-master-question")
            mouseClick(child("confirmCancel"))
            tryVerify(function() { const p = gatePage(); return p !== null && p.objectName === "placeholderRoleApp" })
        }

        function test_roleApps_data() {
            return [
                { tag: "role-pos-1280x800", role: "pos", w: 1280, h: 800 },
                { tag: "role-kitchen-800x1280", role: "kitchen", w: 800, h: 1280 },
                { tag: "role-kiosk-1280x800", role: "kiosk", w: 1280, h: 800 },
                { tag: "role-unknown-1280x800", role: "printer", w: 1280, h: 800 }
            ]
        }
        function test_roleApps(data) {
            resize(data.w, data.h)
            verify(TestShell.pairAs(data.role))
            const expected = data.role === "printer" ? "unknownRolePage" : "placeholderRoleApp"
            tryVerify(function() { const p = gatePage(); return p !== null && p.objectName === expected })
            look(data.tag)
        }

        // A paired device: the set-up page over the role's page, the unpair question and the manager's sign-in.
        function test_setUpOnAPairedDevice() {
            verify(TestShell.pairAs("kitchen"))
            mouseClick(child("roleAppSetup"))
            const stack = child("roleAppStack")
            tryCompare(stack, "busy", false)
            child("setup.unpair")
            look("setup-paired-1280x800")

            mouseClick(reveal(child("setup.unpair")))
            const unpair = popup("confirmUnpair", stack.currentItem)
            look("unpair-question")
            mouseClick(child("confirmCancel"))
            tryCompare(unpair, "visible", false)

            // The manager's sign-in itself is checked with the console (tst_manager_look.qml).
            const before = TestManager.openedCount()
            mouseClick(reveal(child("setup.adminLogin")))
            tryVerify(function() { return TestManager.openedCount() === before + 1 })
        }

        function test_pinSheet() {
            till.visible = true
            Staff.askStaffPin(till, { _id: "s1", name: "Ana", role: "staff" }, {})
            child("pinName")
            look("pin-sheet")
        }

        function test_numberPad_data() {
            return [
                { tag: "number-pad", mode: "number", w: 1280, h: 800 },
                { tag: "keyboard-1280x800", mode: "text", w: 1280, h: 800 },
                // Shifted: the capitals and the lit shift key.
                { tag: "keyboard-capitals-1280x800", mode: "text", capitals: "sentence", initial: "", w: 1280, h: 800 }
            ]
        }
        function test_numberPad(data) {
            resize(data.w, data.h)
            till.visible = true
            TouchKeyboard.askWithKeyboard(till, "Quick sale", { mode: data.mode, prefix: "", capitals: data.capitals || "",
                                                                initial: data.initial === undefined ? "12" : data.initial })
            child("padTitle")
            look(data.tag)
        }

        function test_managerPicker() {
            till.visible = true
            Staff.askManager(till, "Who approves?", true)
            child("pickerHeading")
            look("manager-picker")
        }

        function test_signOutQuestion() {
            till.visible = true
            till.tableStore.setShift("Ana", ["Ana", "Bo"])
            Staff.signOutShift(till)
            child("confirmTitle")
            look("sign-out-question")
        }

        function showElement(component) {
            root.visible = false
            element.sourceComponent = component
            element.active = true
            verify(element.item)
            return element.item
        }

        function test_tillElements() {
            const page = showElement(tillElements)
            TestKitchen.setMenu(page.kitchen, JSON.stringify({
                categories: [{ _id: "c1", name: "Mains", sortOrder: 1 }, { _id: "c2", name: "Drinks", sortOrder: 2 }],
                items: [{ name: "Wrap", categoryId: "c1" }, { name: "Cola", categoryId: "c2" }]
            }))
            TestKitchen.setOrders(page.kitchen, JSON.stringify([
                { status: "received", items: [{ name: "Wrap", quantity: 2 }, { name: "Soup", quantity: 1 }] },
                { status: "preparing", items: [{ name: "Cola", quantity: 2 }] }
            ]))
            MenuArrange.start()
            TillCustomise.start()
            child("customiseText")
            child("arrangeText")
            look("till-elements")

            // A part chosen in customise mode: the keys to move it and to hide it.
            TillCustomise.slot("look", ["a", "b", "c"])
            TillCustomise.select("b", "Search", "look")
            child("customiseMoveBack")
            look("till-elements-part-chosen")
            TillCustomise.finish()
            MenuArrange.stop()

            mouseClick(child("dayLabel"))
            popup("dayPicker")
            look("day-picker")
            keyClick(Qt.Key_Escape)

            mouseClick(child("hubBadgeTap"))
            child("hubSheetTitle")
            look("hub-status-sheet")
            mouseClick(child("hubSheetClose"))
            tryVerify(function() { return item("hubSheetTitle") === null })
        }

        function test_loadingAndBrokenScreens_data() {
            return [
                { tag: "loading", component: loadingPage },
                { tag: "broken-screen", component: brokenScreen }
            ]
        }
        function test_loadingAndBrokenScreens(data) {
            showElement(data.component)
            look(data.tag)
        }

        function test_unlockSheet() {
            const kiosk = showElement(lockedKiosk)
            kiosk.sheetOpen = true
            child("unlockMessage")
            look("kiosk-unlock")
            kiosk.sheetOpen = false
        }

        function test_noStaffNotice() {
            till.visible = true
            till.menuRepo.setStaff([])
            Staff.signInShift(till)
            child("noticeText")
            look("notice")
            // It goes by itself after a few seconds; the next screens are checked without it.
            tryVerify(function() { return item("noticeText") === null }, 10000)
            till.menuRepo.setStaff([
                { _id: "s1", name: "Ana", role: "staff" }, { _id: "m1", name: "Bo", role: "manager" },
                { _id: "o1", name: "Cy", role: "owner" }
            ])
        }

        function test_customerDisplay() {
            showElement(customerScreen)
            tryCompare(findChild(element.item, "customerIdle"), "opacity", 1)
            look("customer-welcome")
            TestShell.showCart([{ qty: 2, name: "Flat white", options: ["Oat milk", "Extra shot"], price: 7.0 },
                                { qty: 1, name: "Croissant", options: [], price: 3.2 }], "GBP", 10.2)
            const shown = function(phase) {
                const item = findChild(element.item, phase)
                tryCompare(item, "opacity", 1)
                return item
            }
            shown("customerSale")
            look("customer-sale")
            TestShell.payment(10.2, "GBP")
            shown("customerPayment")
            look("customer-payment")
            TestShell.paid()
            shown("customerThanks")
            look("customer-thanks")
        }
    }

    Component {
        id: customerScreen
        CustomerScreen {}
    }

    Component {
        id: unpairedFrame
        UnpairedFrame {}
    }

    // The shared elements of the till and kitchen screens, on the application's dark background.
    Component {
        id: tillElements
        Rectangle {
            color: AppTheme.darkBackground
            property QtObject tableStore: TestElements.newTableStore()
            property QtObject menuRepo: TestElements.newMenuRepo([])
            readonly property alias kitchen: kitchenState

            KitchenSummaryState { id: kitchenState }

            Column {
                x: 24
                y: 24
                width: parent.width - 300
                spacing: 16

                DayStepper {
                    objectName: "lookStepper"
                    day: Days.dayBefore(Days.todayOf(4), 4)
                }
                Row {
                    spacing: 24
                    // Through the hub, through the cloud, and orders held for the hub.
                    Item {
                        property QtObject tableStore: TestElements.newTableStore()
                        width: localBadge.width
                        height: localBadge.height
                        Component.onCompleted: tableStore.setHub(true, 0)
                        LanConnectionStatusWidget { id: localBadge; objectName: "lookBadgeLocal"; showLabel: true }
                    }
                    LanConnectionStatusWidget { objectName: "lookBadgeCloud"; showLabel: true }
                    Item {
                        property QtObject tableStore: TestElements.newTableStore()
                        width: alarmBadge.width
                        height: alarmBadge.height
                        Component.onCompleted: tableStore.setHub(false, 3)
                        LanConnectionStatusWidget { id: alarmBadge; showLabel: true }
                    }
                }
                KitchenSummaryStrip {
                    width: 400
                    summary: kitchenState
                    open: true
                }
            }

            KitchenSummaryRail {
                anchors.right: parent.right
                height: parent.height - bars.height
                summary: kitchenState
            }

            Column {
                id: bars
                anchors.bottom: parent.bottom
                width: parent.width
                ArrangeBar { width: parent.width }
                CustomiseBar { width: parent.width }
            }
        }
    }

    Component {
        id: loadingPage
        LoadingPage {}
    }

    Component {
        id: brokenScreen
        BrokenScreen { error: "qrc:/Tavrin/Screens/Missing.qml: No such file or directory" }
    }

    Component {
        id: lockedKiosk
        KioskEscape {
            Rectangle { anchors.fill: parent; color: AppTheme.darkBackground }
        }
    }
}
