import QtQuick
import QtQuick.Controls
import Tavrin.Core

// Which trading day a screen shows: today or one of the 31 days before it. `day` is "" for today or
// "YYYY-MM-DD"; every choice is reported through `changed(day)` ("" when the choice is today).
Item {
    id: root

    property string day: ""
    property int maxDaysBack: 31
    property int startHour: 4
    property bool large: false
    // What the stepper stands on; its keys keep 4.5:1 on it.
    property color backdrop: AppTheme.darkBackground

    signal changed(string day)

    // Moved on every minute (and by `refresh`), so that "today" follows the clock while the screen stays open.
    property int tick: 0
    readonly property string today: tick >= 0 ? Days.todayOf(startHour) : ""
    readonly property string shown: day !== "" ? day : today
    readonly property int back: tick >= 0 ? Days.daysBack(shown, startHour) : 0
    readonly property string label: tick >= 0 ? Days.label(day, startHour) : ""

    function choose(d) {
        root.changed(Days.choice(d, startHour))
    }

    // The days the picker offers while it is open.
    readonly property var pickerDays: picker.days

    function refresh() {
        tick++
    }

    Timer {
        interval: 60000
        repeat: true
        running: root.visible
        onTriggered: root.refresh()
    }

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    Row {
        id: row
        spacing: 4

        AppButton {
            objectName: "dayBefore"
            kind: "text"
            backdrop: root.backdrop
            width: AppTheme.touchTarget
            leftPadding: 0
            rightPadding: 0
            text: "‹"
            font.pixelSize: 22
            enabled: root.back < Math.min(root.maxDaysBack, Days.maxDaysBack)
            ToolTip.visible: hovered
            ToolTip.text: "The day before"
            onClicked: root.choose(Days.dayBefore(root.shown, root.startHour))
        }

        AppButton {
            objectName: "dayLabel"
            kind: "text"
            backdrop: root.backdrop
            width: Math.max(AppTheme.touchTarget, implicitContentWidth + 24)
            leftPadding: 12
            rightPadding: 12
            text: root.label
            font.pixelSize: root.large ? 19 : AppTheme.actionTextSize
            font.weight: root.large ? Font.ExtraBold : Font.DemiBold
            onClicked: {
                picker.shown = root.shown
                picker.open()
            }
        }

        AppButton {
            objectName: "dayAfter"
            kind: "text"
            backdrop: root.backdrop
            width: AppTheme.touchTarget
            leftPadding: 0
            rightPadding: 0
            text: "›"
            font.pixelSize: 22
            enabled: root.day !== ""
            ToolTip.visible: hovered
            ToolTip.text: "The day after"
            onClicked: root.choose(Days.dayAfter(root.shown, root.startHour))
        }

        AppButton {
            objectName: "dayToday"
            visible: root.day !== ""
            kind: "text"
            backdrop: root.backdrop
            text: "Today"
            onClicked: root.changed("")
        }
    }

    DayPicker {
        id: picker
        objectName: "dayPicker"
        parent: root.Window.window ? root.Window.window.contentItem : root
        startHour: root.startHour
        onAnswered: function(value) {
            if (value !== undefined)
                root.choose(value)
        }
    }
}
