import QtQuick
import QtQuick.Controls
import Tavrin.Core

// A date picker: a month of days to tap, with the months before and after, between a first and a last day. Answers
// the chosen day ("YYYY-MM-DD"), or undefined when cancelled or dismissed.
//
//   DateSheet { id: date; onAnswered: value => { if (value !== undefined) ... } }
//   date.ask("Start: date", "2026-03-02", "2025-01-26", "2026-03-03")
//
// Days are plain calendar dates, worked out without a time zone, so no clock change can move one.
AppSheet {
    id: root

    property string title: ""
    property string shown: ""   // the day marked, "YYYY-MM-DD"
    property string first: ""   // the earliest day that may be chosen ("": no limit)
    property string last: ""    // the latest ("": no limit)
    property int year: 2026
    property int month: 0       // 0 to 11

    readonly property var monthNames: ["January", "February", "March", "April", "May", "June", "July", "August",
                                       "September", "October", "November", "December"]

    function ask(title, shown, first, last) {
        root.title = title
        root.shown = shown
        root.first = first || ""
        root.last = last || ""
        const parts = shown.split("-")
        root.year = parseInt(parts[0], 10)
        root.month = parseInt(parts[1], 10) - 1
        open()
    }

    function key(y, m, d) {
        return y + "-" + (m < 9 ? "0" : "") + (m + 1) + "-" + (d < 10 ? "0" : "") + d
    }
    function allowed(day) {
        return (first === "" || day >= first) && (last === "" || day <= last)
    }
    function step(months) {
        const t = year * 12 + month + months
        year = Math.floor(t / 12)
        month = t % 12
    }
    // The month's cells, Monday first: "" for the blanks before the first day.
    readonly property var cells: {
        const lead = (new Date(Date.UTC(year, month, 1)).getUTCDay() + 6) % 7
        const days = new Date(Date.UTC(year, month + 1, 0)).getUTCDate()
        const out = []
        for (let i = 0; i < lead; ++i)
            out.push("")
        for (let d = 1; d <= days; ++d)
            out.push(key(year, month, d))
        return out
    }
    readonly property bool canGoBack: first === "" || key(year, month, 1) > first
    readonly property bool canGoOn: last === "" || key(year, month, new Date(Date.UTC(year, month + 1, 0)).getUTCDate()) < last

    objectName: "dateSheet"
    centred: true
    maxWidth: 7 * 52 + 48

    contentItem: Column {
        spacing: 10

        Text {
            objectName: "dateSheet.title"
            text: root.title
            font.pixelSize: 20
            font.bold: true
            color: AppTheme.darkText
        }

        Item {
            width: parent.width
            height: AppTheme.touchTarget
            AppButton {
                objectName: "dateSheet.before"
                anchors.left: parent.left
                kind: "text"
                backdrop: AppTheme.darkSurface
                width: AppTheme.touchTarget
                leftPadding: 0
                rightPadding: 0
                text: "‹"
                font.pixelSize: 22
                enabled: root.canGoBack
                onClicked: root.step(-1)
            }
            Text {
                objectName: "dateSheet.month"
                anchors.centerIn: parent
                text: root.monthNames[root.month] + " " + root.year
                font.pixelSize: 17
                font.bold: true
                color: AppTheme.darkText
            }
            AppButton {
                objectName: "dateSheet.after"
                anchors.right: parent.right
                kind: "text"
                backdrop: AppTheme.darkSurface
                width: AppTheme.touchTarget
                leftPadding: 0
                rightPadding: 0
                text: "›"
                font.pixelSize: 22
                enabled: root.canGoOn
                onClicked: root.step(1)
            }
        }

        Grid {
            id: grid
            columns: 7
            spacing: 4
            Repeater {
                model: ["Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"]
                delegate: Text {
                    required property string modelData
                    width: 48
                    horizontalAlignment: Text.AlignHCenter
                    text: modelData
                    font.pixelSize: 13
                    color: AppTheme.darkTextMuted
                }
            }
            Repeater {
                model: root.cells
                delegate: Item {
                    id: cell
                    required property string modelData
                    readonly property bool open: modelData !== "" && root.allowed(modelData)
                    readonly property bool marked: modelData === root.shown
                    objectName: modelData === "" ? "" : "date_" + modelData
                    width: 48
                    height: 48
                    Rectangle {
                        anchors.fill: parent
                        radius: 24
                        visible: cell.modelData !== ""
                        color: cell.marked ? AppColors.primary : dayTouch.pressed ? AppTheme.darkControl : "transparent"
                    }
                    Text {
                        anchors.centerIn: parent
                        visible: cell.modelData !== ""
                        text: cell.modelData === "" ? "" : parseInt(cell.modelData.slice(8), 10)
                        font.pixelSize: 16
                        font.bold: cell.marked
                        color: cell.marked ? AppTheme.labelOn(AppColors.primary)
                                           : cell.open ? AppTheme.darkText
                                                       : AppTheme.readable(AppTheme.darkTextMuted, AppTheme.darkSurface)
                    }
                    MouseArea {
                        id: dayTouch
                        anchors.fill: parent
                        enabled: cell.open
                        visible: cell.open
                        onClicked: root.answer(cell.modelData)
                    }
                }
            }
        }

        AppButton {
            objectName: "dateSheet.cancel"
            anchors.right: parent.right
            kind: "text"
            backdrop: AppTheme.darkSurface
            text: "Cancel"
            onClicked: root.answer(undefined)
        }
    }
}
