import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Core
import Tavrin.Shell
import Tavrin.Terminal
import Tavrin.Settings
import "elements.js" as E

// The till's settings as staff reach them: the screen opens from the till's "Settings", shows each of its six
// sections (with a manager signed in and without), its dialogs, the floor editor (rooms, empty, a failed read)
// and the people screen with theirs; the look check runs on each and writes its picture. "Printing" opens this
// device's printer screen by its address.
Item {
    id: scene
    width: 1280
    height: 800

    property QtObject app: null

    Component {
        id: pinDialog
        ChangePinDialog { name: "Ana"; digits: 4 }
    }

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
        menu: { categories: [{ _id: "c1", name: "Mains" }], items: [{ _id: "i1", name: "Burger", price: 9.5, categoryId: "c1" }] },
        staff: [ { _id: "s1", name: "Ana", role: "staff", pinHash: "x" }, { _id: "m1", name: "Bo", role: "manager" },
                 { _id: "o1", name: "Cat", role: "owner", pinHash: "y" } ]
    })

    TestCase {
        id: test
        name: "Settings"
        when: windowShown

        function win() { return scene.Window.window }
        function item(name) { return E.findShown(win().contentItem, name) }
        function child(name) {
            let found = null
            tryVerify(function() { found = item(name); return found !== null }, 5000, name)
            return found
        }
        function look(name) {
            const faults = Look.faults(scene, name)
            compare(faults.length, 0, name + ":\n    " + faults.join("\n    "))
        }
        function settings() { return child("settingsScreen").settings }
        // The till's navigator has finished moving its pages.
        function settled() {
            const navigator = E.find(win().contentItem, "tillNavigator")
            tryVerify(function() { return !navigator.busy })
        }
        function open() {
            child("posTabs").openSettings()
            const screen = child("settingsScreen")
            tryVerify(function() { return screen.settings.ready })
            settled()
            return screen
        }
        function openPage(entry, name) {
            mouseClick(child(entry))
            const page = child(name)
            settled()
            return page
        }
        function section(label) {
            mouseClick(child("settings.sectionTouch_" + label))
            tryCompare(settings(), "section", settings().sections.indexOf(label))
        }
        // Scrolls the page that holds the element named `name` until it is in sight.
        function reveal(name) {
            const found = child(name)
            for (let p = found.parent; p; p = p.parent) {
                if (p.contentY === undefined || p.contentHeight === undefined)
                    continue
                const y = found.mapToItem(p.contentItem, 0, 0).y
                p.contentY = Math.max(0, Math.min(y - 24, p.contentHeight - p.height))
                break
            }
            return found
        }
        function dismiss(name) {
            keyClick(Qt.Key_Escape)
            tryVerify(function() { return item(name) === null })
        }

        function init() {
            TestManager.setSignedIn(false)
            if (TestShell.managerSignedIn())
                Shell.manager.signOutNow()
            TestShell.unpair()
            verify(TestShell.pairAs("pos"))
            TestShell.answer("GET", "/api/device/table-defs", 200, "[]")
            scene.app = TestTill.start()
            verify(scene.app !== null)
            verify(TestTill.offerMenu(scene.menuMessage))
            till.active = true
            child("posTabs")
        }

        function cleanup() {
            for (let i = 0; i < 4; ++i) {
                if (!(item("settingsList.entry_0") || item("changePin.current") || item("sensorKey.field") || item("askText.field")
                      || item("tableEdit.save") || item("addTables.add") || item("addPerson.first") || item("confirmTitle")
                      || item("pinName")))
                    break
                keyClick(Qt.Key_Escape)
            }
            till.active = false
            TestTill.clearShift()
            TestTill.stop()
            scene.app = null
        }

        function test_theHomeScreensSettingsOpensOnStaffAndBackCloses() {
            child("terminalHome").openSettings()
            const screen = child("settingsScreen")
            tryVerify(function() { return screen.settings.ready })
            settled()
            compare(screen.settings.section, 0)
            compare(child("settings.build").text, "Build 42")
            child("staff.roster")
            keyClick(Qt.Key_Escape)
            tryVerify(function() { return item("settingsScreen") === null })
            child("posTabs")
        }

        function test_aPinDialogForgetsWhatWasTypedWhenItCloses() {
            const dialog = pinDialog.createObject(scene)
            dialog.open()
            tryVerify(function() { return dialog.opened })
            child("changePin.current").text = "1234"
            child("changePin.next").text = "5678"
            child("changePin.repeat").text = "5678"
            dialog.close()
            tryVerify(function() { return !dialog.visible })
            compare(E.find(dialog.contentItem, "changePin.current").text, "")
            compare(E.find(dialog.contentItem, "changePin.next").text, "")
            compare(E.find(dialog.contentItem, "changePin.repeat").text, "")
            dialog.destroy()
        }

        function test_rePairingOpensThePairingScreenOverTheSettings() {
            open()
            section("This till")
            openPage("device.repair", "setupScreen")
            verify(item("settingsScreen") === null)
            keyClick(Qt.Key_Escape)
        }

        function test_lookSections_data() {
            const out = []
            for (const label of ["Staff", "This till", "The room", "The shop", "Printing", "Payments"])
                for (const manager of [false, true])
                    out.push({ tag: "settings-" + label.toLowerCase().replace(" ", "-") + (manager ? "-manager" : ""),
                               label: label, manager: manager })
            return out
        }
        function test_lookSections(data) {
            if (data.manager)
                verify(TestShell.signInManager())
            TestTill.setStaff("Ana")
            open()
            section(data.label)
            child("settings.section")
            if (data.label === "The room")
                child(data.manager ? "room.feed_lan" : "room.locked")
            if (data.label === "Staff")
                tryCompare(child("staff.manager.title"), "text", data.manager ? "Signed in as manager" : "Manager sign-in")
            look(data.tag)
        }

        function test_printingOpensThisDevicesPrinterScreen() {
            open()
            section("Printing")
            mouseClick(child("printing.printer"))
            tryCompare(settings().printing, "requests", 1)
            const screen = child("devicePrinterScreen")
            tryVerify(function() { return screen.printer.ready && !screen.printer.loading })
            settled()
            verify(item("settingsNoticeText") === null)  // no "cannot be opened"
            verify(item("settingsScreen") === null)      // the printer screen is over the settings
            child("printer.none")
            keyClick(Qt.Key_Escape)
            tryVerify(function() { return item("devicePrinterScreen") === null })
            child("settingsScreen")
        }

        function test_lookStaffDialogs() {
            open()
            mouseClick(child("staff.changePin"))
            child("settingsList.entry_0")
            compare(E.texts(win().contentItem, "confirmTitle"), ["Whose PIN?"])
            look("settings-dialog-whose-pin")
            mouseClick(child("settingsList.entry_2"))
            child("changePin.current")
            compare(E.texts(win().contentItem, "confirmTitle"), ["Cat’s PIN"])
            const ok = child("changePin.ok")
            verify(!ok.enabled)
            child("changePin.current").text = "123456"
            child("changePin.next").text = "111111"
            child("changePin.repeat").text = "111112"
            child("changePin.mismatch")
            verify(!ok.enabled)
            look("settings-dialog-change-pin")
            child("changePin.repeat").text = "111111"
            verify(ok.enabled)
            mouseClick(child("changePin.cancel"))
            tryVerify(function() { return item("changePin.current") === null })
        }

        function test_lookShopDialogs() {
            verify(TestShell.signInManager())
            open()
            section("The shop")
            mouseClick(child("shop.kioskHour"))
            child("settingsList.entry_0")
            look("settings-dialog-kiosk-hour")
            dismiss("settingsList.entry_0")
            mouseClick(reveal("shop.sensorKey"))
            child("sensorKey.field")
            child("sensorKey.field").text = "ro_live_123"
            look("settings-dialog-sensor-key")
            mouseClick(child("sensorKey.cancel"))
            tryVerify(function() { return item("sensorKey.field") === null })
        }

        function test_lookFloor_data() {
            return [
                { tag: "settings-floor-rooms", status: 200,
                  body: '[{"_id":"t1","tableNumber":"1","room":"Inside"},{"_id":"t2","tableNumber":2,"room":"Inside","seats":6},' +
                        '{"_id":"t3","tableNumber":"Bar","room":"Outdoor"},{"_id":"t4","tableNumber":"9"}]', shown: "floor.list" },
                { tag: "settings-floor-empty", status: 200, body: "[]", shown: "floor.empty" },
                { tag: "settings-floor-error", status: 500, body: '{"message":"down"}', shown: "floor.error" }
            ]
        }
        function test_lookFloor(data) {
            TestShell.answer("GET", "/api/device/table-defs", data.status, data.body)
            open()
            section("The shop")
            openPage("shop.floor", "floorSettingsScreen")
            child(data.shown)
            if (data.shown === "floor.error")
                compare(child("floor.error").text, "HTTP 500")
            look(data.tag)
        }

        function test_lookFloorDialogs() {
            verify(TestShell.signInManager())
            TestShell.answer("GET", "/api/device/table-defs", 200, '[{"_id":"t1","tableNumber":"1","room":"Inside"}]')
            open()
            section("The shop")
            openPage("shop.floor", "floorSettingsScreen")
            child("floor.list")
            mouseClick(child("floor.add"))
            child("addTables.add")
            look("settings-dialog-add-tables")
            mouseClick(child("addTables.cancel"))
            tryVerify(function() { return item("addTables.add") === null })
            mouseClick(child("floor.chip_1  ·  4p"))
            child("tableEdit.save")
            look("settings-dialog-table")
            mouseClick(child("roomChoice_New room…"))
            child("askText.field")
            look("settings-dialog-new-room")
            child("askText.field").text = "Upstairs"
            mouseClick(child("askText.ok"))
            child("roomChoice_Upstairs")
            mouseClick(child("tableEdit.cancel"))
            tryVerify(function() { return item("tableEdit.save") === null })
            mouseClick(child("floor.rename_0"))
            child("askText.field")
            compare(child("askText.field").text, "Inside")
            look("settings-dialog-rename-room")
        }

        function test_lookPeople() {
            verify(TestShell.signInManager())
            open()
            const body = child("settings.body")
            body.contentY = body.contentHeight - body.height  // "The people" is further down
            openPage("staff.people", "staffSettingsScreen")
            child("people.member_2")
            verify(item("people.reset_1") === null)  // Bo is still on the starting PIN
            look("settings-people")
            mouseClick(child("people.add"))
            child("addPerson.first")
            mouseClick(child("addPerson.Manager"))
            look("settings-dialog-add-person")
            mouseClick(child("addPerson.cancel"))
            tryVerify(function() { return item("addPerson.first") === null })
            mouseClick(child("people.reset_0"))
            tryVerify(function() { return E.texts(win().contentItem, "confirmTitle").indexOf("Reset Ana’s PIN?") >= 0 })
            look("settings-dialog-reset-pin")
        }
    }
}
