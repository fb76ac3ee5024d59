import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Core

Item {
    id: scene
    width: 1280
    height: 800

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: Item { objectName: "firstPage" }
    }

    Component {
        id: page
        Item { objectName: "secondPage" }
    }

    TestCase {
        name: "Theme"
        when: windowShown

        function test_brandColoursOnceABrandIsApplied() {
            compare(String(AppColors.primary), "#d62828")
            compare(String(AppColors.accent), "#f77f00")
            TestBrand.apply('{"primaryColor": "#112233", "accentColor": "#445566"}')
            compare(String(AppColors.primary), "#112233")
            compare(String(AppColors.accent), "#445566")
        }

        function test_dialogWidth() {
            compare(AppTheme.dialogWidth(stack, 520), 520)
            compare(AppTheme.dialogWidth(stack, 1300), 1192)
        }

        function test_popSafelyKeepsTheLastPage() {
            const second = stack.push(page)
            compare(stack.depth, 2)
            verify(Nav.popSafely(second))
            tryCompare(stack, "depth", 1)
            verify(!Nav.popSafely(stack.currentItem))
            compare(stack.depth, 1)
            verify(!Nav.popSafely(scene))
        }

        function test_pictureAddresses() {
            compare(Pictures.sizedImage("https://img.tavrin.app/a.jpg", 240),
                    "https://img.tavrin.app/a.jpg?width=240&height=240&fit=crop&format=webp&auto=webp")
            TestElements.setPref("app.pictureResizeDomain", "pics.example.com")
            compare(Pictures.sizedImage("https://img.tavrin.app/a.jpg", 240), "https://img.tavrin.app/a.jpg")
            TestElements.removePref("app.pictureResizeDomain")
            const cloud = "https://api.tavrin.app/api/menu/img?p=/tavrin/menu/a.jpg"
            compare(Pictures.localImage(cloud), cloud)
            TestSession.setHub(true, "10.0.0.9", 8790)
            compare(Pictures.localImage(cloud), "http://10.0.0.9:8790/api/menu/img?p=%2Ftavrin%2Fmenu%2Fa.jpg")
            TestSession.setHub(false, "", 8790)
        }
    }
}
