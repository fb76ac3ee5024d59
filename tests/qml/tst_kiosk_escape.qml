import QtQuick
import QtTest
import Tavrin.Core
import "elements.js" as E

Item {
    id: scene
    width: 800
    height: 800

    KioskEscape {
        id: corner
        anchors.fill: parent

        Rectangle {
            id: roleScreen
            anchors.fill: parent
            color: "#334155"
            property int taps: 0
            MouseArea {
                anchors.fill: parent
                onClicked: roleScreen.taps++
            }
        }
    }

    TestCase {
        name: "KioskEscape"
        when: windowShown

        function item(name) { return E.findShown(scene, name) }
        function longPress() {
            const corner = item("kioskEscapeCorner")
            let held = false
            const onHeld = () => { held = true }
            corner.pressAndHold.connect(onHeld)  // after the corner's own handler
            mousePress(corner, 10, 10)
            tryVerify(() => held, 5000)
            corner.pressAndHold.disconnect(onHeld)
            mouseRelease(corner, 10, 10)
        }
        function typeCode(code) {
            for (let i = 0; i < code.length; ++i)
                mouseClick(item("unlockKey" + code[i]))
        }

        function init() {
            TestSession.setSubdomain("corner-cafe")
            TestSession.setUnlockHash("")
        }
        function cleanup() {
            corner.sheetOpen = false
            tryVerify(function() { return item("unlockMessage") === null })
        }

        function test_cornerHidesTheScreensCorner() {
            roleScreen.taps = 0
            mouseClick(scene, 10, 10)
            compare(roleScreen.taps, 0)
            mouseClick(scene, 400, 400)
            compare(roleScreen.taps, 1)
        }

        function test_noUnlockHashOpensNothing() {
            longPress()  // the corner has answered the long press by now
            verify(item("unlockMessage") === null)
        }

        function test_fiveWrongCodesCloseTheSheet() {
            // The hash of another code.
            TestSession.setUnlockHash("0000000000000000000000000000000000000000000000000000000000000000")
            longPress()
            tryVerify(function() { return item("unlockMessage") !== null })
            compare(item("unlockMessage").text, "Enter the venue code.")
            typeCode("123456789")
            compare(item("unlockDots").text, "••••••••")
            mouseClick(item("unlockBack"))
            compare(item("unlockDots").text, "•••••••")
            for (let i = 0; i < 4; ++i) {
                mouseClick(item("unlockOk"))
                compare(item("unlockMessage").text, "Not that one.")
                compare(item("unlockDots").text, "")
            }
            mouseClick(item("unlockOk"))
            tryVerify(function() { return item("unlockMessage") === null })
            // A fresh sheet starts again.
            longPress()
            tryVerify(function() { return item("unlockMessage") !== null })
            compare(item("unlockMessage").text, "Enter the venue code.")
            mouseClick(item("unlockOk"))
            compare(item("unlockMessage").text, "Not that one.")
        }

        function test_rightCodeReleasesTheLockAndCloses() {
            TestSession.setUnlockHash(TestElements.unlockHash("2468", "corner-cafe"))
            longPress()
            tryVerify(function() { return item("unlockMessage") !== null })
            typeCode("2468")
            mouseClick(item("unlockOk"))
            tryVerify(function() { return item("unlockMessage") === null })
            verify(!KioskLock.locked)
        }

        function test_cancelCloses() {
            TestSession.setUnlockHash("x")
            longPress()
            tryVerify(function() { return item("unlockCancel") !== null })
            mouseClick(item("unlockCancel"))
            tryVerify(function() { return item("unlockMessage") === null })
        }
    }
}
