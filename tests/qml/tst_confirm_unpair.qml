import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Session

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
            compare(dialog.contentItem.text, "This device stops being a The Crown device straight away.")
            compare(findChild(dialog.footer, "keepPairedButton").text, "Keep it paired")
            const unpair = findChild(dialog.footer, "unpairButton")
            compare(unpair.text, "Unpair")
            verify(Qt.colorEqual(unpair.contentItem.color, "#DC2626"))
        }

        function test_keepItPairedChangesNothing() {
            mouseClick(findChild(dialog.footer, "keepPairedButton"))
            tryCompare(dialog, "visible", false)
            compare(fakeSession.unpaired, 0)
        }

        function test_tapOutsideChangesNothing() {
            mouseClick(scene, 5, 5)
            tryCompare(dialog, "visible", false)
            compare(fakeSession.unpaired, 0)
        }

        function test_unpairUnpairs() {
            mouseClick(findChild(dialog.footer, "unpairButton"))
            tryCompare(dialog, "visible", false)
            compare(fakeSession.unpaired, 1)
        }
    }
}
