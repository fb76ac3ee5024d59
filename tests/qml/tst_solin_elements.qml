import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Core
import Tavrin.Solin
import "elements.js" as E

// The elements the stand-alone set-up screens are built from.
Item {
    id: scene
    width: 800
    height: 600

    SolinStepPage {
        id: page
        anchors.fill: parent
        step: 3
        showBack: true
        title: "A page"
        lead: "Its lead"
        Column {
            width: parent.width
            spacing: 8
            SolinCodeBoxes { id: boxes; objectName: "boxes"; label: "E-mail code" }
            SolinErrorText { id: emptyError; message: "" }
            SolinChoiceCard { id: card; title: "Later"; enabled: false; chosen: true }
            SolinField { id: secret; label: "Password"; obscure: true }
            SolinField { id: email; label: "E-mail"; emailKeyboard: true }
        }
    }

    SignalSpy { id: cardTaps; target: card; signalName: "tapped" }
    SignalSpy { id: backs; target: page; signalName: "back" }

    TestCase {
        name: "SolinElements"
        when: windowShown

        function test_theStepPageCountsAndLightsItsSegments() {
            compare(E.findShown(page, "solin.stepCounter").text, "Step 3 of 5")
            const bar = E.findShown(page, "solin.progress")
            let lit = 0
            for (let i = 0; i < bar.children.length; ++i)
                if (bar.children[i].color !== undefined && Qt.colorEqual(bar.children[i].color, SolinColors.accent))
                    ++lit
            compare(lit, 3)
            mouseClick(E.findShown(page, "solin.back"))
            compare(backs.count, 1)
            page.step = 0
            page.showBack = false
            verify(E.findShown(page, "solin.stepCounter") === null)
            verify(E.findShown(page, "solin.progress") === null)
            verify(E.findShown(page, "solin.back") === null)
            page.step = 3
            page.showBack = true
        }

        function test_anEmptyErrorTakesNoRoom() {
            compare(emptyError.height, 0)
            verify(!emptyError.visible)
        }

        function test_theCodeBoxesMarkTheBoxAfterTheLastDigit() {
            const input = findChild(boxes, "boxes.entry")
            compare(boxes.activeIndex, -1)
            mouseClick(boxes)
            verify(boxes.focused)
            compare(boxes.activeIndex, 0)
            keyClick(Qt.Key_1); keyClick(Qt.Key_2); keyClick(Qt.Key_3)
            compare(boxes.text, "123")
            compare(boxes.activeIndex, 3)
            keyClick(Qt.Key_A); keyClick(Qt.Key_Space)
            compare(boxes.text, "123")
            keyClick(Qt.Key_4); keyClick(Qt.Key_5); keyClick(Qt.Key_6); keyClick(Qt.Key_7)
            compare(boxes.text, "123456")
            compare(boxes.activeIndex, 5)
            // A pasted code with blanks keeps its six digits.
            input.text = "65 43 21"
            compare(boxes.text, "654321")
            input.focus = false
            scene.forceActiveFocus()
            compare(boxes.activeIndex, -1)
        }

        function test_aCardWithoutAnActionIgnoresTaps() {
            mouseClick(card)
            compare(cardTaps.count, 0)
        }

        function test_entriesOfferWhatTheirKindAllows() {
            verify(secret.entry.inputMethodHints & Qt.ImhSensitiveData)
            verify(secret.entry.inputMethodHints & Qt.ImhNoPredictiveText)
            compare(secret.entry.echoMode, TextInput.Password)
            verify(!(email.entry.inputMethodHints & Qt.ImhNoPredictiveText))
            verify(email.entry.inputMethodHints & Qt.ImhEmailCharactersOnly)
        }
    }
}
