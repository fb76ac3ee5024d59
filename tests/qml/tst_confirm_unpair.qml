import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Core

Item {
    id: scene
    width: 800
    height: 600

    // Stands in for the device session: what the dialog asks of it.
    QtObject {
        id: fakeSession
        property int unpaired: 0
        function unpairQuestionForScreens() {
            return {
                "title": "Unpair this device?",
                "text": "This device stops being a The Crown device straight away.",
                "keep": "Keep it paired",
                "unpair": "Unpair"
            }
        }
        function unpairNow() { unpaired += 1 }
    }

    ConfirmUnpair { id: dialog; session: fakeSession }

    TestCase {
        name: "ConfirmUnpair"
        when: windowShown

        function init() {
            fakeSession.unpaired = 0
            dialog.open()
            tryCompare(dialog, "opened", true)
        }
        function cleanup() {
            dialog.close()
            tryCompare(dialog, "visible", false)
        }

        function test_asksWithTheSessionsTexts() {
            compare(dialog.title, "Unpair this device?")
            compare(findChild(dialog.contentItem, "confirmText").text,
                    "This device stops being a The Crown device straight away.")
            compare(findChild(dialog.contentItem, "confirmCancel").text, "Keep it paired")
            const unpair = findChild(dialog.contentItem, "confirmOk")
            compare(unpair.text, "Unpair")
            // Red text on the dark dialog, as light as it must be to stay readable there.
            compare(unpair.kind, "text")
            const red = unpair.contentItem.color
            verify(red.hsvHue < 0.02 || red.hsvHue > 0.98, String(red))
            verify(AppTheme.contrast(red, dialog.background.color) >= 4.5)
        }

        function test_keepItPairedChangesNothing() {
            mouseClick(findChild(dialog.contentItem, "confirmCancel"))
            tryCompare(dialog, "visible", false)
            compare(fakeSession.unpaired, 0)
        }

        function test_tapOutsideChangesNothing() {
            mouseClick(scene, 5, 5)
            tryCompare(dialog, "visible", false)
            compare(fakeSession.unpaired, 0)
        }

        function test_unpairUnpairs() {
            mouseClick(findChild(dialog.contentItem, "confirmOk"))
            tryCompare(dialog, "visible", false)
            compare(fakeSession.unpaired, 1)
        }
    }
}
