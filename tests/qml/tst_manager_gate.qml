import QtQuick
import QtTest
import Tavrin.Core
import "elements.js" as E

Item {
    id: scene
    width: 800
    height: 900

    // The till's screen tree: its table store and menu repository.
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

    // A kitchen display: no table store.
    Item {
        id: kitchen
        anchors.fill: parent
        property QtObject menuRepo: till.menuRepo
    }

    TestCase {
        id: test
        name: "ManagerGate"
        when: windowShown

        property var answers: []

        function win() { return scene.Window.window.contentItem }
        function item(name) { return E.findShown(win(), name) }
        function press(keys) {
            for (let i = 0; i < keys.length; ++i)
                mouseClick(item("pinKey" + keys[i]))
        }
        function ask(from, title, always) {
            answers = []
            Staff.askManager(from, title, always === true).then(function(v) { test.answers.push(v) })
        }

        function initTestCase() {
            TestElements.setPref("staff.startingPin.boss", "246810")
            TestElements.setPref("staff.startingPin.staff", "1357")
        }

        function init() {
            TestManager.setSignedIn(false)
            TestManager.setSignInWorks(false)
            till.tableStore.setShift("", [])
            till.menuRepo.setStaff([
                { _id: "s1", name: "Ana", role: "staff" },
                { _id: "m1", name: "Bo", role: "manager" }
            ])
        }

        function cleanup() {
            tryVerify(function() { return item("pinName") === null && item("pickerHeading") === null })
        }

        function test_oneBossGoesStraightToTheirSixDigitSheet() {
            ask(caller, "Who is opening Report?")
            tryVerify(function() { return item("pinName") !== null })
            compare(item("pinName").text, "Bo")
            press("246810")
            tryCompare(answers, "length", 1)
            compare(answers[0], true)
        }

        function test_wrongThenDismissedIsFalse() {
            ask(caller, "Who is opening Report?")
            tryVerify(function() { return item("pinName") !== null })
            press("111111")
            compare(item("pinError").text, "That PIN is not right")
            mouseClick(scene, 10, 10)
            tryCompare(answers, "length", 1)
            compare(answers[0], false)
        }

        function test_severalBossesArePickedFromAList() {
            till.menuRepo.setStaff([
                { _id: "m1", name: "Bo", role: "manager" },
                { _id: "o1", name: "Cy", role: "owner" },
                { _id: "s1", name: "Ana", role: "staff" }
            ])
            ask(caller, "Manager PIN to refund £4.50", true)
            tryVerify(function() { return item("pickerHeading") !== null })
            compare(item("pickerHeading").text, "Manager PIN to refund £4.50")
            tryVerify(function() { return E.texts(win(), "personName").join(",") === "Bo,Cy" })
            tryVerify(function() { return item("person_1") !== null })
            mouseClick(item("person_1"))
            tryVerify(function() { return item("pinName") !== null })
            compare(item("pinName").text, "Cy")
            press("246810")
            tryCompare(answers, "length", 1)
            compare(answers[0], true)
        }

        function test_pickerDismissedIsFalse() {
            till.menuRepo.setStaff([
                { _id: "m1", name: "Bo", role: "manager" },
                { _id: "o1", name: "Cy", role: "owner" }
            ])
            ask(caller, "Who?")
            tryVerify(function() { return item("pickerHeading") !== null })
            mouseClick(scene, 10, 10)
            tryCompare(answers, "length", 1)
            compare(answers[0], false)
            verify(item("pinName") === null)
        }

        function test_bossOnShiftApprovesWithoutAPinUnlessAlways() {
            till.tableStore.setShift(" Bo ", ["Bo"])
            verify(Staff.managerOnShift(caller))
            ask(caller, "Who is opening Report?")
            tryCompare(answers, "length", 1)
            compare(answers[0], true)
            verify(item("pinName") === null)
            ask(caller, "Manager PIN to refund £1.00", true)
            tryVerify(function() { return item("pinName") !== null })
            mouseClick(scene, 10, 10)
            tryCompare(answers, "length", 1)
            compare(answers[0], false)
        }

        function test_staffOnShiftIsNotAManager() {
            till.tableStore.setShift("Ana", ["Ana"])
            verify(!Staff.managerOnShift(caller))
            // Without a table store the on-shift shortcut never applies.
            verify(!Staff.managerOnShift(kitchen))
        }

        function test_signedInManagerApprovesAtOnce() {
            TestManager.setSignedIn(true)
            verify(Staff.managerOnShift(kitchen))
            ask(kitchen, "Who?")
            tryCompare(answers, "length", 1)
            compare(answers[0], true)
        }

        function test_noBossOpensTheManagerSignIn() {
            till.menuRepo.setStaff([{ _id: "s1", name: "Ana", role: "staff" }])
            const before = TestManager.openedCount()
            ask(caller, "Who?")
            tryCompare(answers, "length", 1)
            compare(answers[0], false)
            compare(TestManager.openedCount(), before + 1)
            compare(TestManager.title(), "Manager sign in")
            TestManager.setSignInWorks(true)
            ask(caller, "Who?")
            tryCompare(answers, "length", 1)
            compare(answers[0], true)
        }

        function test_screenGoneMeansNoApproval() {
            const screen = Qt.createQmlObject('import QtQuick; Item { anchors.fill: parent; property QtObject menuRepo }', till)
            screen.menuRepo = till.menuRepo
            ask(screen, "Who is opening Report?")
            tryVerify(function() { return item("pinName") !== null })
            screen.destroy()
            tryCompare(answers, "length", 1)
            compare(answers[0], false)
            tryVerify(function() { return item("pinName") === null })
        }

        function test_newPinHashIsStoredForTheBoss() {
            // The boss verifies with a PIN hash of their own once it is stored.
            till.menuRepo.setStaff([{ _id: "m1", name: "Bo", role: "manager", pinHash: TestElements.pinHash("999999", "m1") }])
            ask(caller, "Who?")
            tryVerify(function() { return item("pinName") !== null })
            press("246810")
            compare(item("pinError").text, "That PIN is not right")
            press("999999")
            tryCompare(answers, "length", 1)
            compare(answers[0], true)
        }
    }
}
