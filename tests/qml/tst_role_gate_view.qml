import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Core
import Tavrin.Shell
import "elements.js" as E

Item {
    width: 1024
    height: 768

    RoleGateView {
        id: gate
        anchors.fill: parent
    }

    TestCase {

        id: testCase
        name: "RoleGateView"
        when: windowShown

        function test_unpairedRoleAppsUnknownAndBack() {
            tryVerify(() => gate.page !== null && gate.page.objectName === "unpairedFrame")
            compare(gate.page.title, "Tavrin")

            Strings.language = "de"
            verify(TestShell.pairAs("pos"))
            tryVerify(() => gate.page !== null && gate.page.objectName === "placeholderRoleApp")
            compare(findChild(gate.page, "roleAppTitle").text, "Till")
            compare(findChild(gate.page, "roleAppKey").text, "pos_pos_false_client")
            compare(Strings.language, "en")

            // The set-up page opens over the till, shows the pairing view of a paired device.
            tryVerify(() => findChild(gate.page, "roleAppSetup") !== null && !E.polishing(testCase, gate))
            mouseClick(findChild(gate.page, "roleAppSetup"))
            const stack = findChild(gate.page, "roleAppStack")
            tryCompare(stack, "depth", 2)
            tryCompare(stack, "busy", false)
            verify(findChild(stack.currentItem, "pairingView") !== null)
            stack.pop(null, StackView.Immediate)

            // Another setting: the same role app and the same page.
            const till = gate.page
            const app = gate.page.app
            verify(TestShell.applyProfile("pos", false, "client"))  // returns once the gate has decided
            verify(gate.page === till)
            verify(gate.page.app === app)

            // Another realtime mode: a new role app on a new page.
            verify(TestShell.applyProfile("pos", false, "hostWs"))
            tryVerify(() => gate.page !== null && gate.page !== till && gate.page.objectName === "placeholderRoleApp")
            compare(findChild(gate.page, "roleAppKey").text, "pos_pos_false_hostWs")

            verify(TestShell.applyProfile("printer"))
            tryVerify(() => gate.page !== null && gate.page.objectName === "unknownRolePage")
            compare(findChild(gate.page, "unknownRoleText").text, "Unknown device role \"printer\".")
            compare(findChild(gate.page, "unknownRoleHint").text, "Update the app or re-register the device.")

            // The kiosk keeps the language its customers chose.
            verify(TestShell.applyProfile("kiosk"))
            tryVerify(() => gate.page !== null && gate.page.objectName === "placeholderRoleApp")
            Strings.language = "fr"
            verify(TestShell.applyProfile("kiosk", false, "hostWs"))
            tryCompare(findChild(gate.page, "roleAppKey"), "text", "kiosk_kiosk_false_hostWs")
            compare(Strings.language, "fr")

            // A locked signage screen: the escape corner over the role's screens, gone when unpaired.
            TestShell.offerScreenLock(true)
            verify(TestShell.applyProfile("signage", false, "client", true))
            tryVerify(() => findChild(gate, "kioskEscapeCorner") !== null)
            const corner = findChild(gate, "kioskEscapeCorner")
            compare(corner.width, 72)
            compare(corner.height, 72)

            TestShell.unpair()
            tryVerify(() => gate.page !== null && gate.page.objectName === "unpairedFrame")
            tryVerify(() => findChild(gate, "kioskEscapeCorner") === null)
            compare(Strings.language, "en")
        }
    }
}
