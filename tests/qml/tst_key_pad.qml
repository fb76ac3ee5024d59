import QtQuick
import QtQuick.Controls
import QtTest
import Tavrin.Core
import "elements.js" as E

Item {
    id: scene
    width: 1000
    height: 900

    Column {
        id: form
        x: 400
        y: 20
        spacing: 10

        TextField {
            id: price
            objectName: "priceField"
            width: 200
            property string label: "Price"
            property string prefix: "£ "
            property int edits: 0
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            text: "4.50"
            onTextEdited: edits++
        }
        TextField {
            id: phone
            width: 200
            inputMethodHints: Qt.ImhDialableCharactersOnly
        }
        TextField {
            id: locked
            width: 200
            readOnly: true
            inputMethodHints: Qt.ImhDigitsOnly
        }
        TextField {
            id: name
            width: 200
            placeholderText: "Name"
        }
    }

    TestCase {
        id: test
        name: "KeyPad"
        when: windowShown

        property var answers: []

        function win() { return scene.Window.window.contentItem }
        function item(name) { return E.findShown(win(), name) }
        function tap(keys) {
            for (let i = 0; i < keys.length; ++i) {
                const key = item("padKey_" + keys[i])
                verify(key, "key " + keys[i])
                mouseClick(key)
            }
        }
        function ask(mode, initial, prefix) {
            answers = []
            TouchKeyboard.askWithKeyboard(scene, "Quick sale", { mode: mode, initial: initial || "", prefix: prefix || "" })
                .then(function(v) { test.answers.push(v) })
            tryVerify(function() { return item("padTitle") !== null })
        }

        function initTestCase() {
            TouchKeyboard.installOwnNumberPad()
            TouchKeyboard.installOwnNumberPad()  // a second call changes nothing
        }

        function cleanup() {
            tryVerify(function() { return item("padTitle") === null })
            tryVerify(function() { return !TouchKeyboard.open })
        }

        function test_numberModeLimits() {
            ask("number")
            compare(item("padTitle").text, "Quick sale")
            tap(["⌫"])
            compare(item("padText").text, "")
            tap(["."])
            compare(item("padText").text, "0.")
            tap([".", "5"])
            compare(item("padText").text, "0.5")
            verify(item("padKey_Q") === null)  // no letters in number mode
            mouseClick(item("padDone"))
            tryCompare(answers, "length", 1)
            compare(answers[0], "0.5")
        }

        function test_doneWithNothingTypedIsEmptyTextAndCancelIsNothing() {
            ask("number")
            mouseClick(item("padDone"))
            tryCompare(answers, "length", 1)
            compare(answers[0], "")
            tryVerify(function() { return item("padTitle") === null })
            ask("number", "12")
            compare(item("padText").text, "12")
            mouseClick(item("padCancel"))
            tryCompare(answers, "length", 1)
            compare(answers[0], undefined)
        }

        // Small letters unless asked: ⇧ gives the next letter as a capital; sentence capitals start the text and
        // each sentence with one.
        function test_textModeTypesAsShifted_data() {
            return [
                { tag: "small letters", capitals: "", keys: ["n", "o", "SPACE", "1", "⌫", "o"], want: "no o" },
                { tag: "shift for one letter", capitals: "", keys: ["⇧", "N", "o", "⇧", "⇧", "w"], want: "Now" },
                { tag: "sentence", capitals: "sentence", keys: ["L", "a", "t", "t", "e"], want: "Latte" },
                { tag: "one sentence", capitals: "sentence", keys: ["N", "o", "SPACE", "i", "c", "e"], want: "No ice" },
                { tag: "shift off at the start", capitals: "sentence", keys: ["⇧", "o", "a", "t"], want: "oat" },
                { tag: "back to the start", capitals: "sentence", keys: ["O", "⌫", "O", "k"], want: "Ok" },
            ]
        }
        function test_textModeTypesAsShifted(data) {
            answers = []
            TouchKeyboard.askWithKeyboard(scene, "What is it?", { mode: "text", capitals: data.capitals })
                .then(function(v) { test.answers.push(v) })
            tryVerify(function() { return item("padTitle") !== null })
            tap(data.keys)
            compare(item("padText").text, data.want)
            mouseClick(item("padDone"))
            tryCompare(answers, "length", 1)
            compare(answers[0], data.want)
        }

        // What the pad opens with is shown as chosen: the first key typed replaces it; ⌫ edits it instead.
        function test_theFirstKeyReplacesWhatThePadOpenedWith_data() {
            return [
                { tag: "price", mode: "number", initial: "0.00", keys: ["2", ".", "5", "0"], want: "2.50" },
                { tag: "port", mode: "number", initial: "9100", keys: ["9", "1", "1", "1"], want: "9111" },
                { tag: "point first", mode: "number", initial: "4.50", keys: [".", "5"], want: "0.5" },
                { tag: "backspace edits", mode: "number", initial: "4.50", keys: ["⌫", "5"], want: "4.55" },
                { tag: "a word", mode: "text", capitals: "sentence", initial: "Tea", keys: ["L", "a"], want: "La" },
                { tag: "a word edited", mode: "text", capitals: "sentence", initial: "Tea", keys: ["⌫", "e"],
                  want: "Tee" },
            ]
        }
        function test_theFirstKeyReplacesWhatThePadOpenedWith(data) {
            answers = []
            TouchKeyboard.askWithKeyboard(scene, "Price", { mode: data.mode, initial: data.initial,
                                                             capitals: data.capitals || "" })
                .then(function(v) { test.answers.push(v) })
            tryVerify(function() { return item("padTitle") !== null })
            compare(item("padText").text, data.initial)
            verify(item("padChosen") !== null)
            tap(data.keys)
            verify(item("padChosen") === null)
            compare(item("padText").text, data.want)
            mouseClick(item("padDone"))
            tryCompare(answers, "length", 1)
            compare(answers[0], data.want)
        }

        // A physical keyboard types into the keypad as its keys do: letters as it types them, "." for a comma
        // in number mode, Backspace, and Enter for DONE.
        function test_aPhysicalKeyboardTypesIntoTheKeypad() {
            ask("number")
            for (const k of "12,5a.")
                keyClick(k)
            compare(item("padText").text, "12.5")
            keyClick(Qt.Key_Backspace)
            compare(item("padText").text, "12.")
            keyClick(Qt.Key_Enter)
            tryCompare(answers, "length", 1)
            compare(answers[0], "12.")
            tryVerify(function() { return item("padTitle") === null })
            ask("text")
            for (const k of "no 1")
                keyClick(k)
            keyClick(Qt.Key_Backspace)
            keyClick("W")
            compare(item("padText").text, "no W")
            keyClick(Qt.Key_Return)
            tryCompare(answers, "length", 1)
            compare(answers[0], "no W")
        }

        function test_numberFieldOpensTheKeypadWithItsLabelAndPrefix() {
            price.text = "4.50"
            price.edits = 0
            price.forceActiveFocus()
            tryVerify(function() { return item("padTitle") !== null })
            verify(TouchKeyboard.open)
            compare(item("padTitle").text, "Price")
            compare(item("padText").text, "£ 4.50")
            verify(item("padChosen") !== null)
            tap(["6", ".", "2", "5"])
            compare(item("padText").text, "£ 6.25")
            mouseClick(item("padDone"))
            tryCompare(price, "text", "6.25")
            compare(price.edits, 1)
            verify(!price.activeFocus)
            compare(price.cursorPosition, 4)
        }

        function test_cancelKeepsTheFieldsText() {
            price.text = "1.00"
            price.forceActiveFocus()
            tryVerify(function() { return item("padTitle") !== null })
            mouseClick(item("padCancel"))
            tryVerify(function() { return !TouchKeyboard.open })
            compare(price.text, "1.00")
        }

        function test_phoneFieldWithoutLabelAsksForANumber() {
            phone.forceActiveFocus()
            tryVerify(function() { return item("padTitle") !== null })
            compare(item("padTitle").text, "Enter a number")
            mouseClick(item("padCancel"))
        }

        function test_readOnlyAndTextFieldsKeepTheSystemKeyboard() {
            // The keypad is decided as the focus moves: it would be open at once.
            locked.forceActiveFocus()
            verify(!TouchKeyboard.open)
            name.forceActiveFocus()
            verify(!TouchKeyboard.open)
            let turned = false
            Qt.callLater(() => { turned = true })
            tryVerify(() => turned)
            verify(item("padTitle") === null)
        }
    }
}
