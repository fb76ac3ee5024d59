import QtQuick
import QtTest
import Tavrin.Core
import "elements.js" as E

Item {
    id: scene
    width: 800
    height: 900

    Item {
        id: till
        anchors.fill: parent
        property QtObject tableStore: TestElements.newTableStore()
        property QtObject menuRepo: TestElements.newMenuRepo([])

        Item {
            id: caller
            anchors.fill: parent
        }
    }

    TestCase {
        id: test
        name: "Shift"
        when: windowShown

        property var answers: []

        function win() { return scene.Window.window.contentItem }
        function item(name) { return E.findShown(win(), name) }
        function press(keys) {
            for (let i = 0; i < keys.length; ++i)
                mouseClick(item("pinKey" + keys[i]))
        }

        function initTestCase() {
            TestElements.setPref("staff.startingPin.staff", "1357")
        }

        function init() {
            answers = []
            till.tableStore.setShift("", [])
            till.menuRepo.setStaff([
                { _id: "s1", name: "ana", role: "staff" },
                { _id: "s2", name: "Bo", role: "cook" }
            ])
        }

        function cleanup() {
            tryVerify(function() {
                return item("pinName") === null && item("pickerHeading") === null && item("confirmTitle") === null
            })
        }

        function test_emptyBranchShowsTheNotice() {
            till.menuRepo.setStaff([])
            Staff.signInShift(caller).then(function(v) { test.answers.push(v) })
            tryCompare(answers, "length", 1)
            compare(answers[0], undefined)
            tryVerify(function() { return item("noticeText") !== null })
            compare(item("noticeText").text, "No staff on this branch yet — add them in Settings.")
            compare(till.tableStore.currentName(), "")
        }

        function test_signInPicksAMemberAndTakesTheirPin() {
            Staff.signInShift(caller).then(function(v) { test.answers.push(v) })
            tryVerify(function() { return item("pickerHeading") !== null })
            compare(item("pickerHeading").text, "Who is on?")
            tryVerify(function() { return E.texts(win(), "personName").join(",") === "ana,Bo" })
            tryVerify(function() { return item("person_0") !== null })
            mouseClick(item("person_0"))
            tryVerify(function() { return item("pinName") !== null })
            press("1357")
            tryCompare(answers, "length", 1)
            compare(answers[0], "ana")
            compare(till.tableStore.currentName(), "ana")
            compare(till.tableStore.names(), ["ana"])
        }

        function test_signingInAgainKeepsOneCopyOfTheName() {
            till.tableStore.setShift("Bo", ["ana", "Bo"])
            Staff.signInShift(caller).then(function(v) { test.answers.push(v) })
            tryVerify(function() { return item("pickerHeading") !== null })
            tryVerify(function() { return item("person_0") !== null })
            mouseClick(item("person_0"))
            tryVerify(function() { return item("pinName") !== null })
            press("1357")
            tryCompare(answers, "length", 1)
            compare(till.tableStore.currentName(), "ana")
            compare(till.tableStore.names(), ["ana", "Bo"])
        }

        function test_dismissedPinChangesNothing() {
            Staff.signInShift(caller).then(function(v) { test.answers.push(v) })
            tryVerify(function() { return item("pickerHeading") !== null })
            tryVerify(function() { return item("person_1") !== null })
            mouseClick(item("person_1"))
            tryVerify(function() { return item("pinName") !== null })
            press("0000")
            mouseClick(scene, 10, 10)
            tryCompare(answers, "length", 1)
            compare(answers[0], undefined)
            compare(till.tableStore.currentName(), "")
        }

        function test_signOutNamesTheOthers() {
            till.tableStore.setShift("ana", ["Bo", "ana", "Cy"])
            Staff.signOutShift(caller).then(function(v) { test.answers.push(v) })
            tryVerify(function() { return item("confirmTitle") !== null })
            compare(item("confirmTitle").text, "Sign ana out?")
            compare(item("confirmText").text, "Still on: Bo, Cy. The till carries on under whoever rings the next round.")
            compare(item("confirmCancel").text, "Stay signed in")
            mouseClick(item("confirmOk"))
            tryCompare(answers, "length", 1)
            compare(till.tableStore.names(), ["Bo", "Cy"])
            compare(till.tableStore.currentName(), "Cy")
        }

        function test_staySignedInChangesNothing() {
            till.tableStore.setShift("ana", ["ana"])
            Staff.signOutShift(caller).then(function(v) { test.answers.push(v) })
            tryVerify(function() { return item("confirmTitle") !== null })
            compare(item("confirmText").text, "The next round will be rung under whoever signs in after.")
            mouseClick(item("confirmCancel"))
            tryCompare(answers, "length", 1)
            compare(till.tableStore.currentName(), "ana")
        }

        function test_signOutWithNobodyCurrent() {
            till.tableStore.setShift("", ["Bo"])
            Staff.signOutShift(caller).then(function(v) { test.answers.push(v) })
            tryVerify(function() { return item("confirmTitle") !== null })
            compare(item("confirmTitle").text, "Sign out?")
            mouseClick(item("confirmOk"))
            tryCompare(answers, "length", 1)
            compare(till.tableStore.currentName(), "")
        }
    }
}
