import QtQuick
import QtTest
import Tavrin.Core
import "elements.js" as E

// Sheets still open when their window goes (the test file ends here with a PIN sheet, a keypad and a picker open):
// their answers never reach a script engine that has gone, and nothing crashes. The test files after this one
// run only if that holds.
Item {
    id: scene
    width: 800
    height: 900

    Item {
        id: till
        anchors.fill: parent
        property QtObject menuRepo: TestElements.newMenuRepo([
            { _id: "m1", name: "Bo", role: "manager" }, { _id: "o1", name: "Cy", role: "owner" }
        ])
    }

    TestCase {
        name: "SheetsLeftOpen"
        when: windowShown

        function test_windowGoesWithSheetsOpen() {
            Staff.askStaffPin(till, { _id: "s1", name: "Ana", role: "staff" }, {}).then(function(v) { console.log(v) })
            TouchKeyboard.askWithKeyboard(till, "Note", {}).then(function(v) { console.log(v) })
            Staff.askManager(till, "Who?", true).then(function(v) { console.log(v) })
            tryVerify(function() { return E.findShown(scene.Window.window.contentItem, "pinName") !== null })
            tryVerify(function() { return E.findShown(scene.Window.window.contentItem, "padTitle") !== null })
            tryVerify(function() { return E.findShown(scene.Window.window.contentItem, "pickerHeading") !== null })
        }
    }
}
