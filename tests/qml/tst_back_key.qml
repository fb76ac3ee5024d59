import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Screens
import Tavrin.Shell
import "elements.js" as E

// The back key (Escape on a desktop) in the application's real stack (root page, root view, role gate, screen),
// pressed as a user would: nobody hands the screen the focus first.
Item {
    id: scene
    width: 1280
    height: 1000

    Main {
        id: root
        anchors.fill: parent
    }

    TestCase {
        name: "BackKey"
        when: windowShown

        function item(name) { return E.findShown(scene.Window.window.contentItem, name) }
        function child(name) {
            let found = null
            tryVerify(function() { found = item(name); return found !== null }, 5000, name)
            return found
        }
        function gatePage() {
            const gate = findChild(root, "roleGateView")
            return gate ? gate.page : null
        }
        function setupState() { return child("setupScreen").setupState }
        function press(keys) {
            for (const k of keys)
                mouseClick(child("key." + k))
        }
        function yOf(name) {
            const found = item(name)
            return found ? found.mapToItem(null, 0, 0).y : -1
        }
        function openPairing() {
            mouseClick(child("welcome.pair"))
            child("pairingView")
            tryVerify(function() { return item("welcomeView") === null })
            // Laid out: the keys in their rows, the button under them.
            tryVerify(function() { return yOf("key.1") < yOf("key.4") && yOf("key.4") < yOf("setup.pair") })
        }

        function initTestCase() {
            TestShell.showRootView()
        }

        function init() {
            TestShell.unpair()
            tryVerify(function() { const p = gatePage(); return p !== null && p.objectName === "unpairedFrame" })
            // A test that failed may have left the pairing view on.
            child("setupScreen").setupState.showPairing(false)
            child("welcomeView")
        }

        function test_backKeyReturnsFromPairingToWelcome() {
            openPairing()
            keyClick(Qt.Key_Escape)
            child("welcomeView")
            verify(item("pairingView") === null)
            // Again, after a dialog over the view has come and gone.
            openPairing()
            const server = findChild(root, "serverDialog")
            server.open()
            tryCompare(server, "opened", true)
            mouseClick(child("confirmCancel"))
            tryCompare(server, "visible", false)
            keyClick(Qt.Key_Escape)
            child("welcomeView")
        }

        function test_errorKeepsItsSpaceAndGoesWithTheNextEdit() {
            openPairing()
            const pair = child("setup.pair")
            const before = yOf("setup.pair")
            mouseClick(pair)
            tryCompare(child("setup.error"), "text", "Enter the 6-digit code from Panel → Devices.")
            compare(yOf("setup.pair"), before)
            press(["4"])
            compare(child("setup.error").text, "")
            compare(yOf("setup.pair"), before)
            compare(setupState().code, "4")
        }

        function test_returningToPairingStartsWithAnEmptyCode() {
            openPairing()
            press(["1", "2", "3"])
            compare(child("setup.code").text, "123")
            keyClick(Qt.Key_Escape)
            openPairing()
            compare(setupState().code, "")
            compare(child("setup.code").text, "")
        }

        // A paired device: the back key closes the pages opened over the role's page, one at a time.
        function test_backKeyClosesPagesOverThePairedRole() {
            verify(TestShell.pairAs("kitchen"))
            tryVerify(function() { const p = gatePage(); return p !== null && p.objectName === "placeholderRoleApp" })
            const stack = child("roleAppStack")
            mouseClick(child("roleAppSetup"))
            tryCompare(stack, "depth", 2)
            tryCompare(stack, "busy", false)
            // The manager's sign-in stands over the window, not on the stack; the set-up page keeps the back key.
            const before = TestManager.openedCount()
            child("setup.adminLogin").clicked()
            tryVerify(function() { return TestManager.openedCount() === before + 1 })
            keyClick(Qt.Key_Escape)
            tryCompare(stack, "depth", 1)
            tryCompare(stack, "busy", false)
            keyClick(Qt.Key_Escape)
            tryCompare(stack, "depth", 1)
        }
    }
}
