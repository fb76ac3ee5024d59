import QtQuick
import QtTest
import Tavrin.Screens

Item {
    width: 640
    height: 400

    Main { id: page; anchors.fill: parent }

    TestCase {
        name: "RootPage"
        function test_loads() {
            compare(page.objectName, "rootPage")
            verify(page.width > 0)
        }
    }
}
