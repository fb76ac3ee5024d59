import QtQuick
import QtTest
import Tavrin.Core
import "elements.js" as E

Item {
    id: scene
    width: 800
    height: 900

    DayStepper {
        id: stepper
        x: 20
        y: 20
        startHour: 4
        property var chosen: []
        onChanged: function(day) { chosen.push(day); stepper.day = day }
    }

    TestCase {

        id: testCase
        name: "DayStepper"
        when: windowShown

        function win() { return scene.Window.window.contentItem }
        function item(name) { return E.findShown(win(), name) }

        function init() {
            // 02:30 on Wednesday 4 March: the trading day is Tuesday 3 March.
            TestClock.set("2026-03-04T02:30:00")
            stepper.refresh()
            stepper.day = ""
            stepper.chosen = []
        }

        function cleanup() {
            if (item("dayPickerCancel"))
                mouseClick(item("dayPickerCancel"))
            tryVerify(function() { return item("dayPickerTitle") === null })
        }

        function test_todayAndYesterday() {
            compare(stepper.today, "2026-03-03")
            compare(item("dayLabel").text, "Today")
            verify(!item("dayAfter").enabled)
            verify(item("dayToday") === null)
            mouseClick(item("dayBefore"))
            compare(stepper.chosen, ["2026-03-02"])
            compare(item("dayLabel").text, "Yesterday")
            verify(item("dayToday") !== null)
            mouseClick(item("dayBefore"))
            compare(item("dayLabel").text, "Sun 1 Mar")
            mouseClick(item("dayBefore"))
            compare(stepper.day, "2026-02-28")
            compare(item("dayLabel").text, "Sat 28 Feb")
        }

        function test_steppingForwardToTodayReportsToday() {
            stepper.day = "2026-03-02"
            mouseClick(item("dayAfter"))
            compare(stepper.chosen, [""])
            compare(item("dayLabel").text, "Today")
        }

        function test_todayButton() {
            stepper.day = "2026-02-20"
            mouseClick(item("dayToday"))
            compare(stepper.chosen, [""])
        }

        function test_thirtyOneDaysBackIsTheLimit() {
            stepper.day = "2026-01-31"  // 31 days before 3 March
            verify(!item("dayBefore").enabled)
            stepper.day = "2026-02-01"
            verify(item("dayBefore").enabled)
        }

        function test_aDayLaterThanTodayIsToday() {
            stepper.day = "2026-03-04"
            compare(item("dayLabel").text, "Today")
        }

        function test_pickerOffersTodayBackThirtyOneDays() {
            mouseClick(item("dayLabel"))
            tryVerify(function() { return item("dayPickerTitle") !== null })
            compare(item("dayPickerTitle").text, "Which day?")
            const days = stepper.pickerDays
            compare(days.length, 32)
            compare(days[0].day, "2026-03-03")
            compare(days[0].label, "Today")
            compare(days[1].label, "Yesterday")
            compare(days[31].day, "2026-01-31")
            tryVerify(function() { return item("day_2026-03-02") !== null })
            mouseClick(item("day_2026-03-02"))
            tryVerify(function() { return item("dayPickerTitle") === null })
            compare(stepper.chosen, ["2026-03-02"])
            // Cancelled, nothing changes.
            tryVerify(function() { return item("dayLabel") !== null && !E.polishing(testCase, scene) })
            mouseClick(item("dayLabel"))
            tryVerify(function() { return item("dayPickerCancel") !== null })
            mouseClick(item("dayPickerCancel"))
            tryVerify(function() { return item("dayPickerTitle") === null })
            compare(stepper.chosen, ["2026-03-02"])
        }
    }
}
