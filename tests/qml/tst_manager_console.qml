import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Core
import Tavrin.Shell
import Tavrin.Manager

// The manager console over the shell's fake cloud: the sign-in with a branch choice, the console's five views,
// a delete question dismissed by a tap outside, signing out, and the way in through manager approval.
Item {
    id: scene
    width: 1000
    height: 800

    Component {
        id: loginScreen
        ManagerLoginScreen { anchors.fill: parent }
    }
    Component {
        id: consoleApp
        ManagerApp { anchors.fill: parent }
    }

    Item {
        id: holder
        anchors.fill: parent
    }

    TestCase {
        name: "ManagerConsole"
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
            const c = findChild(item, name)
            verify(c !== null, name)
            return c
        }

        function signOutAll() {
            if (Shell.manager.signedIn) {
                Shell.manager.signOutNow()
                tryVerify(() => !Shell.manager.signedIn)
            }
        }

        function test_twoBranchesAndAFailureShownAfterBack() {
            signOutAll()
            TestShell.answer("POST", "/api/auth/login", 300,
                             '{"branches":[{"name":"Soho","subdomain":"soho"},{"name":"York","subdomain":"york"}]}')
            const screen = make(loginScreen)
            const done = signalSpy.createObject(scene, { target: screen, signalName: "signedIn" })
            child(screen, "login.email").text = "ada@example.com"
            child(screen, "login.password").text = "pw"
            mouseClick(child(screen, "login.submit"))
            tryVerify(() => findChild(screen, "login.branch.1") !== null && child(screen, "login.branch.1").visible)
            TestShell.answer("POST", "/api/auth/login", 403, '{"message":"Not at York."}')
            mouseClick(child(screen, "login.branch.1"))
            tryVerify(() => !screen.loginState.busy && screen.loginState.error !== "")
            verify(!child(screen, "login.errorBox").visible)
            mouseClick(child(screen, "login.back"))
            tryVerify(() => child(screen, "login.errorBox").visible)
            compare(child(screen, "login.error").text, "Not at York.")
            compare(done.count, 0)
        }

        function test_consoleShowsItsViewsAndADismissedDeleteDeletesNothing() {
            verify(TestShell.signInManager())
            TestShell.answer("GET", "/api/staff/orders", 200, "[]")
            TestShell.answer("GET", "/api/admin/menu/options", 200, "[]")
            TestShell.answer("GET", "/api/admin/menu/items", 200, '[{"_id":"i1","name":"Tart","price":4}]')
            TestShell.answer("GET", "/api/staff/table-defs", 200, '[{"_id":"t1","number":"7"}]')
            TestShell.answer("GET", "/api/admin/staff", 200, "[]")
            TestShell.answer("GET", "/api/admin/devices", 200, "[]")
            const app = make(consoleApp)
            compare(child(app, "console.branch").text, "The Crown")
            compare(child(app, "console.manager").text, "Ada Lovelace · MANAGER")
            tryVerify(() => child(app, "today.nothing").visible)
            mouseClick(child(app, "console.tab.Tables"))
            const tables = child(app, "tablesView")
            tryVerify(() => findChild(tables, "tables.row.0") !== null)
            tables.askDelete(0)
            const dialog = tables.deleteDialog
            tryVerify(() => dialog.opened)
            compare(child(dialog.contentItem, "confirmTitle").text, "Delete table 7?")
            mouseClick(scene, 5, 5)
            tryVerify(() => !dialog.visible)
            compare(TestShell.bodiesTo("DELETE", "/api/staff/table-defs/t1").length, 0)

            // Switching views keeps each view as it was: nothing loads again.
            mouseClick(child(app, "console.tab.Today"))
            mouseClick(child(app, "console.tab.Tables"))
            compare(TestShell.requestCount("/api/staff/table-defs"), 1)
        }

        function test_signingOutClosesTheConsole() {
            verify(TestShell.signInManager())
            const app = make(consoleApp)
            const closed = signalSpy.createObject(scene, { target: app, signalName: "closed" })
            mouseClick(child(app, "console.signOut"))
            tryCompare(closed, "count", 1)
            verify(!Shell.manager.signedIn)
        }

        function test_managerModeOpensTheConsoleAfterApproval() {
            TestManager.setSignedIn(true)
            let closed = false
            ManagerEntry.openManagerMode(holder).then(function () { closed = true })
            const overlay = scene.Overlay.overlay
            tryVerify(() => findChild(overlay, "managerApp") !== null)
            const app = findChild(overlay, "managerApp")
            tryVerify(() => app.visible)
            mouseClick(child(app, "console.close"))
            tryVerify(() => closed)
            TestManager.setSignedIn(false)
        }
    }

    Component {
        id: signalSpy
        SignalSpy {}
    }
}
