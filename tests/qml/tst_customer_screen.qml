import QtQuick
import QtTest
import Tavrin.Shell

Item {
    width: 1600
    height: 900

    CustomerDisplaySplit {
        id: split
        anchors.fill: parent
        Rectangle { id: app; anchors.fill: parent; color: "navy" }
    }

    CustomerScreen {
        id: screen
        width: 800
        height: 600
        visible: false
    }

    TestCase {
        name: "CustomerScreen"
        when: windowShown

        function phase(name) { return findChild(screen, name) }

        function test_phasesCrossFade() {
            TestShell.showCart([], "GBP", 0)
            tryCompare(phase("customerIdle"), "opacity", 1)
            TestShell.showCart([{ "qty": 2, "name": "Flat white", "options": ["Oat milk"], "price": 7.0 },
                                { "qty": 1, "name": "Croissant", "options": [], "price": 3.2 }], "GBP", 10.2)
            compare(screen.phase, "sale")
            tryCompare(phase("customerSale"), "opacity", 1)
            tryCompare(phase("customerIdle"), "opacity", 0)
            compare(findChild(screen, "customerTotal").text, "£10.20")
            compare(findChild(screen, "customerLines").count, 2)
            TestShell.payment(10.2, "GBP")
            compare(screen.phase, "payment")
            tryCompare(phase("customerPayment"), "opacity", 1)
            compare(findChild(screen, "customerAmount").text, "£10.20")
            TestShell.paid()
            tryCompare(phase("customerThanks"), "opacity", 1)
            // The test bench's thank-you lasts 1 s.
            tryCompare(screen, "phase", "idle", 3000)
        }

        function test_splitPlacesTheApplicationAndTheCustomerScreen() {
            TestShell.twoMonitors(true)
            verify(split.split)
            const appArea = findChild(split, "applicationArea")
            compare(appArea.width, 1920)
            compare(appArea.height, 1080)
            compare(split.appScreenSize, Qt.size(1920, 1080))
            const customer = findChild(split, "customerArea")
            compare(customer.x, 1920)
            compare(customer.width, 1024)
            compare(customer.height, 768)
            verify(customer.item !== null)
            TestShell.twoMonitors(false)
            verify(!split.split)
            compare(appArea.width, split.width)
            compare(findChild(split, "customerArea").item, null)
        }
    }
}
