import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Screens
import Tavrin.Shell
import "elements.js" as E

Item {
    id: scene
    width: 800
    height: 1000

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: Rectangle { objectName: "screenBelow"; color: "black" }
    }

    Component {
        id: setupPage
        SetupScreen { idleMs: 400 }
    }

    TestCase {

        id: testCase
        name: "SetupScreen"
        when: windowShown

        function init() {
            TestShell.unpair()
            // A page that left by itself may still be on its way out.
            tryCompare(stack, "busy", false)
            while (stack.depth > 1)
                stack.pop(null, StackView.Immediate)
        }

        function open() {
            const page = stack.push(setupPage, {}, StackView.Immediate)
            verify(page !== null)
            return page
        }

        // Lets the page lay itself out before it is touched.
        function settle() {
            tryVerify(() => !E.polishing(testCase, scene))
        }

        function child(page, name) {
            const c = findChild(page, name)
            verify(c !== null, name)
            return c
        }

        function press(page, keys) {
            for (const k of keys)
                mouseClick(child(page, "key." + k))
        }

        function test_welcomeThenPairingAndBack() {
            const page = open()
            child(page, "welcomeView")
            settle()
            mouseClick(child(page, "welcome.pair"))
            tryVerify(() => findChild(page, "pairingView") !== null)
            settle()
            verify(child(page, "setup.backToWelcome").visible)
            verify(child(page, "setup.mobileTill").visible)
            verify(child(page, "setup.adminLogin").visible)
            verify(!child(page, "setup.unpair").visible)
            mouseClick(child(page, "setup.backToWelcome"))
            tryVerify(() => findChild(page, "welcomeView") !== null)
        }

        function test_keypadLimits() {
            const page = open()
            page.setupState.showPairing(true)
            tryVerify(() => findChild(page, "pairingKeypad") !== null)
            settle()
            press(page, ["backspace"])
            compare(page.setupState.code, "")
            press(page, ["1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "1", "2"])
            compare(page.setupState.code, "123456789012")
            press(page, ["3"])
            compare(page.setupState.code, "123456789012")
            compare(child(page, "setup.code").text, "123456789012")
            press(page, ["backspace"])
            compare(page.setupState.code, "12345678901")
            press(page, ["clear"])
            compare(page.setupState.code, "")
            compare(child(page, "setup.code").placeholderText, "••••••")
        }

        // A till with a keyboard types the code, takes a digit back and pairs with Enter.
        function test_aPhysicalKeyboardTypesTheCode() {
            const page = open()
            page.setupState.showPairing(true)
            tryVerify(() => findChild(page, "pairingKeypad") !== null)
            settle()
            tryVerify(() => page.activeFocus)
            for (const k of "12345x7")
                keyClick(k)
            compare(page.setupState.code, "123457")
            keyClick(Qt.Key_Backspace)
            compare(page.setupState.code, "12345")
            keyClick(Qt.Key_Return)
            tryCompare(child(page, "setup.error"), "text", "That is not a 6-digit code.")
        }

        function test_emptyCodeShowsTheMessageAndReenablesTheButton() {
            const page = open()
            page.setupState.showPairing(true)
            tryVerify(() => findChild(page, "setup.pair") !== null)
            settle()
            const button = child(page, "setup.pair")
            compare(button.text, "Pair device")
            mouseClick(button)
            tryCompare(child(page, "setup.error"), "text", "Enter the 6-digit code from Panel → Devices.")
            verify(child(page, "setup.error").visible)
            verify(button.enabled)
            compare(button.text, "Pair device")
        }

        function test_backGestureReturnsToWelcomeOnAnUnpairedDevice() {
            const page = open()
            page.setupState.showPairing(true)
            tryVerify(() => findChild(page, "pairingView") !== null)
            keyClick(Qt.Key_Escape)
            tryVerify(() => findChild(page, "welcomeView") !== null)
            compare(stack.depth, 2)
        }

        function test_pairedDeviceShowsPairingViewWithUnpairAndLeavesWhenIdle() {
            verify(TestShell.pairAs("kitchen"))
            const page = open()
            tryVerify(() => findChild(page, "pairingView") !== null)
            settle()
            verify(child(page, "setup.back").visible)
            verify(child(page, "setup.unpair").visible)
            verify(child(page, "setup.adminLogin").visible)
            verify(!child(page, "setup.mobileTill").visible)
            // A touch before the wait is over gives another full wait: the wait is stopped and started again.
            const idle = child(page, "idleTimer")
            verify(idle.running)
            let changes = 0
            const count = () => { ++changes }
            idle.runningChanged.connect(count)
            mouseClick(child(page, "setup.code"))
            idle.runningChanged.disconnect(count)
            compare(changes, 2)
            verify(idle.running)
            compare(stack.depth, 2)
            tryCompare(stack, "depth", 1, 5000)
        }

        function test_firstPageNeverLeavesByItself() {
            verify(TestShell.pairAs("pos"))
            const first = setupPage.createObject(scene, { "idleMs": 100 })
            // The page arms its wait on the turn after it is made; this call comes after that one.
            let armed = false
            Qt.callLater(() => { armed = true })
            tryVerify(() => armed)
            verify(!child(first, "idleTimer").running)
            verify(first.visible)
            first.destroy()
        }

        function test_adminLoginAndMobileTillOpenTheManagerSignIn() {
            const page = open()
            page.setupState.showPairing(true)
            tryVerify(() => findChild(page, "setup.adminLogin") !== null)
            settle()
            const before = TestManager.openedCount()
            mouseClick(child(page, "setup.adminLogin"))
            tryVerify(() => TestManager.openedCount() === before + 1)
            compare(TestManager.title(), "Manager sign in")
            mouseClick(child(page, "setup.mobileTill"))
            tryVerify(() => TestManager.openedCount() === before + 2)
            compare(TestManager.title(), "Mobile Till")
            compare(stack.depth, 2)
        }
    }
}
