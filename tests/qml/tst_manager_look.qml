import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Core
import Tavrin.Shell
import Tavrin.Manager

// The look check over the manager console: the sign-in form and branch choice, Today empty, failed and full, and
// each editor with its sheet or question open, over the shell's fake cloud.
Item {
    id: scene
    width: 1280
    height: 800

    Component { id: loginScreen; ManagerLoginScreen { anchors.fill: parent } }
    Component { id: consoleApp; ManagerApp { anchors.fill: parent } }
    Component { id: extrasScreen; ManagerOptionsScreen { anchors.fill: parent; session: Shell.manager } }
    Component { id: chooser; PictureChooser {} }

    Item { id: holder; anchors.fill: parent }

    TestCase {
        name: "ManagerLook"
        when: windowShown

        property var shown: null

        function cleanup() {
            if (shown)
                shown.destroy()
            shown = null
        }

        function make(component) {
            shown = component.createObject(holder)
            verify(shown !== null)
            return shown
        }

        function child(item, name) {
            let found = null
            tryVerify(() => { found = findChild(item, name); return found !== null }, 5000, name)
            return found
        }

        function look(name) {
            const faults = Look.faults(scene, name)
            compare(faults.length, 0, name + ":\n    " + faults.join("\n    "))
        }

        function answers() {
            TestShell.answer("GET", "/api/staff/orders", 200,
                '[{"createdAt":"2026-03-02T09:05:00","orderNumber":"POS-1","orderType":"dine_in","tableNumber":"4","takenBy":"Sam","status":"preparing","totalAmount":23.5,"allergens":["nuts"]},' +
                '{"createdAt":"2026-03-02T10:15:00","orderNumber":"POS-2","status":"ready","totalAmount":8.2},' +
                '{"createdAt":"2026-03-02T10:40:00","orderNumber":"POS-3","status":"cancelled","totalAmount":12},' +
                '{"createdAt":"2026-03-02T11:02:00","orderNumber":"POS-4","status":"delivered","totalAmount":31.75}]')
            TestShell.answer("GET", "/api/admin/menu/options", 200,
                '[{"_id":"g1","name":"Milk","displayType":"radio","values":[{"value":"Oat","price":0.4}]}]')
            TestShell.answer("GET", "/api/admin/menu/items", 200,
                '[{"_id":"i1","name":"Flat white","price":3.2,"ingredients":["milk"],"options":[{"optionId":"g1"}]},{"_id":"i2","name":"Cake","price":2,"isActive":false}]')
            TestShell.answer("GET", "/api/staff/table-defs", 200, '[{"_id":"t1","number":"7","seats":4},{"_id":"t2","number":"8","isActive":false}]')
            TestShell.answer("GET", "/api/admin/staff", 200,
                '[{"_id":"s1","firstName":"Ada","lastName":"L","email":"a@b.c","role":"manager"},{"_id":"s2","firstName":"Sam","role":"kitchen","isActive":false},{"_id":"s3","firstName":"Bo","role":"owner"}]')
            TestShell.answer("GET", "/api/admin/devices", 200,
                '[{"_id":"d1","name":"Front till","role":"pos","status":"active"},{"_id":"d2","name":"Kiosk","role":"kiosk","status":"revoked"}]')
        }

        function test_signIn() {
            if (Shell.manager.signedIn) {
                Shell.manager.signOutNow()
                tryVerify(() => !Shell.manager.signedIn)
            }
            const screen = make(loginScreen)
            look("manager-look-login")
            TestShell.answer("POST", "/api/auth/login", 401, '{"message":"Wrong e-mail or password."}')
            child(screen, "login.submit").clicked()
            tryVerify(() => child(screen, "login.errorBox").visible)
            look("manager-look-login-error")
            TestShell.answer("POST", "/api/auth/login", 300, '{"branches":[{"name":"Soho","subdomain":"soho"},{"subdomain":"york"}]}')
            child(screen, "login.submit").clicked()
            tryVerify(() => screen.loginState.choosingBranch)
            look("manager-look-branches")
        }

        function test_todayAndEditors() {
            verify(TestShell.signInManager())
            answers()
            const app = make(consoleApp)
            tryVerify(() => child(app, "todayView").today.ready)
            look("manager-look-today")

            child(app, "console.tab.Menu").clicked()
            const menu = child(app, "menuView")
            tryVerify(() => menu.menu.ready)
            look("manager-look-menu")
            menu.edit("i1")
            tryVerify(() => menu.sheet.opened)
            look("manager-look-menu-sheet")
            // A price that is no price stays in the sheet, said under its field.
            child(menu.sheet.contentItem, "item.price").text = "0.025"
            child(menu.sheet.contentItem, "item.save").clicked()
            tryVerify(() => child(menu.sheet.contentItem, "item.priceError").visible)
            verify(menu.sheet.opened)
            look("manager-look-menu-sheet-refused")
            menu.sheet.close()
            tryVerify(() => !menu.sheet.visible)

            child(app, "console.tab.Tables").clicked()
            const tables = child(app, "tablesView")
            tryVerify(() => tables.tables.ready)
            look("manager-look-tables")
            tables.sheet.openFor(0, tables.tables.sheetOf(0))
            tryVerify(() => tables.sheet.opened)
            look("manager-look-tables-sheet")
            tables.sheet.close()
            tryVerify(() => !tables.sheet.visible)
            tables.askDelete(0)
            tryVerify(() => tables.deleteDialog.opened)
            look("manager-look-tables-delete")
            tables.deleteDialog.close()
            tryVerify(() => !tables.deleteDialog.visible)

            child(app, "console.tab.Staff").clicked()
            const staff = child(app, "staffView")
            tryVerify(() => staff.staff.ready)
            look("manager-look-staff")
            staff.sheet.openFor(-1, staff.staff.sheetOf(-1))
            tryVerify(() => staff.sheet.opened)
            look("manager-look-staff-sheet")
            staff.sheet.close()
            tryVerify(() => !staff.sheet.visible)

            child(app, "console.tab.Devices").clicked()
            const devices = child(app, "devicesView")
            tryVerify(() => devices.devices.ready)
            look("manager-look-devices")
            devices.sheet.openFor(devices.devices.edit(0))
            tryVerify(() => devices.sheet.opened)
            look("manager-look-devices-sheet")
            devices.sheet.close()
            tryVerify(() => !devices.sheet.visible)

            TestShell.answer("GET", "/api/staff/orders", 500, '{"message":"Server error"}')
            child(app, "console.tab.Today").clicked()
            const today = child(app, "todayView").today
            today.load()
            tryVerify(() => today.error !== "")
            look("manager-look-today-error")
        }

        function test_extrasAndChooser() {
            verify(TestShell.signInManager())
            answers()
            const extras = make(extrasScreen)
            tryVerify(() => extras.groups.ready)
            look("manager-look-extras")
            extras.sheet.openFor(extras.groups.edit(0))
            tryVerify(() => extras.sheet.opened)
            look("manager-look-extras-sheet")
            child(extras.sheet.contentItem, "group.row.0.extra").text = "0.455"
            child(extras.sheet.contentItem, "group.save").clicked()
            tryVerify(() => child(extras.sheet.contentItem, "group.row.0.extraError").visible)
            verify(extras.sheet.opened)
            look("manager-look-extras-sheet-refused")
            extras.sheet.close()
            tryVerify(() => !extras.sheet.visible)

            const pick = chooser.createObject(scene)
            pick.open()
            tryVerify(() => pick.opened)
            look("manager-look-picture-chooser")
            pick.close()
            pick.destroy()
        }
    }
}
