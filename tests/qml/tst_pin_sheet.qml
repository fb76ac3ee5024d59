import QtQuick
import QtTest
import Tavrin.Core
import "elements.js" as E

Item {
    id: scene
    width: 800
    height: 900

    Item {
        id: caller
        anchors.fill: parent
    }

    TestCase {
        id: test
        name: "PinSheet"
        when: windowShown

        property var answers: []
        property var hashes: []

        readonly property var anna: ({ _id: "s1", name: "Anna", role: "staff" })
        readonly property var boss: ({ _id: "m1", name: "Mo", role: "manager" })

        function win() { return scene.Window.window.contentItem }
        function item(name) { return E.findShown(win(), name) }
        function press(keys) {
            for (let i = 0; i < keys.length; ++i) {
                const key = item("pinKey" + keys[i])
                verify(key, "key " + keys[i])
                mouseClick(key)
            }
        }
        function open(member, options) {
            answers = []
            Staff.askStaffPin(caller, member, options || {}).then(function(v) { test.answers.push(v) })
            tryVerify(function() { return item("pinName") !== null })
        }
        function filledDots() {
            let n = 0
            const all = []
            function walk(it) {
                if (!it || it.visible === false) return
                if (it.objectName === "pinDot") all.push(it)
                const kids = it.children || []
                for (let i = 0; i < kids.length; ++i) walk(kids[i])
            }
            walk(win())
            for (let i = 0; i < all.length; ++i) if (all[i].filled) ++n
            return { all: all.length, filled: n }
        }

        function initTestCase() {
            TestElements.setPref("staff.startingPin.staff", "1357")
            TestElements.setPref("staff.startingPin.boss", "246810")
        }

        function cleanup() {
            tryVerify(function() { return item("pinName") === null })
        }

        function test_typedToCompletionSubmitsItself() {
            open(anna)
            compare(item("pinName").text, "Anna")
            compare(item("pinTitle").text, "Enter your PIN")
            verify(item("pinNotice") !== null)
            compare(filledDots().all, 4)
            press("135")
            compare(filledDots().filled, 3)
            compare(answers.length, 0)
            press("7")
            tryCompare(answers, "length", 1)
            compare(answers[0], true)
        }

        function test_aPhysicalKeyboardTypesThePin() {
            open(anna)
            keyClick("1")
            keyClick("9")
            keyClick(Qt.Key_Backspace)
            compare(filledDots().filled, 1)
            keyClick("x")
            compare(filledDots().filled, 1)
            for (const k of "357")
                keyClick(k)
            tryCompare(answers, "length", 1)
            compare(answers[0], true)
        }

        function test_wrongPinAndBackspace() {
            open(anna)
            mouseClick(item("pinKeyBack"))
            compare(filledDots().filled, 0)
            press("2222")
            compare(filledDots().filled, 0)
            compare(item("pinError").text, "That PIN is not right")
            press("1")
            verify(item("pinError") === null)
            compare(filledDots().filled, 1)
            mouseClick(item("pinKeyBack"))
            compare(filledDots().filled, 0)
            press("1357")
            tryCompare(answers, "length", 1)
        }

        function test_bossHasSixDots() {
            open(boss)
            compare(filledDots().all, 6)
            press("246810")
            tryCompare(answers, "length", 1)
            compare(answers[0], true)
        }

        function test_dismissedAnswersNothing() {
            open(anna)
            press("13")
            // A tap outside the sheet dismisses it.
            mouseClick(scene, 10, 10)
            tryCompare(answers, "length", 1)
            compare(answers[0], undefined)
        }

        function test_changeMyPinWalksThroughItsTitles() {
            open(anna)
            mouseClick(item("pinChange"))
            compare(item("pinTitle").text, "Your current PIN")
            verify(item("pinChange") === null)
            press("1357")
            compare(item("pinTitle").text, "New PIN")
            verify(item("pinNotice") === null)
            press("1357")
            compare(item("pinError").text, "Pick something other than 1357")
            press("2468")
            compare(item("pinTitle").text, "Type it again")
            press("2460")
            compare(item("pinError").text, "Those did not match — start again")
            compare(item("pinTitle").text, "New PIN")
            mouseClick(scene, 10, 10)
            tryCompare(answers, "length", 1)
        }

        function test_verifiedPinIsHandedOn() {
            let got = []
            open(anna, { onVerified: function(pin) { got.push(pin) } })
            press("1357")
            tryCompare(answers, "length", 1)
            compare(got, ["1357"])
        }
    }
}
