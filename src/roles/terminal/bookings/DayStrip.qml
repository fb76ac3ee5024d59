import QtQuick
import QtQuick.Controls
import Tavrin.Core

// A row of day tiles: the chosen day first when it lies outside the coming week, then today and the next six days
// (92 by 76, scrolling sideways when they do not fit), each with its bookings and guests once counted; then, at
// the end, "Calendar" / "Other day", which opens the month. `view` is the Reservations tab's state; `chosen(key)`
// tells the day tapped.
Item {
    id: strip

    property QtObject view: null
    property string dayKey: ""
    signal chosen(string key)

    // Drawn again whenever the book changes, so counts appear as they come and the week moves on at midnight.
    readonly property var days: view && view.book ? (view.book.revision, view.strip(dayKey)) : []

    implicitHeight: 76
    implicitWidth: 600

    ListView {
        id: row
        objectName: "dayStrip.days"
        anchors.left: parent.left
        anchors.right: calendar.left
        anchors.rightMargin: 8
        height: 76
        orientation: ListView.Horizontal
        spacing: 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: strip.days
        delegate: PickTile {
            required property var modelData
            objectName: "dayStrip.day." + modelData.key
            width: 92
            height: 76
            label: modelData.words
            sub: modelData.sub
            count: modelData.count
            selected: modelData.selected
            onTapped: strip.chosen(modelData.key)
        }
    }

    PickTile {
        id: calendar
        objectName: "dayStrip.calendar"
        anchors.right: parent.right
        width: 84
        height: 76
        label: "Calendar"
        sub: "Other day"
        onTapped: {
            const window = strip.Window.window
            if (!window)
                return
            const dialog = monthDialog.createObject(window.contentItem, { view: strip.view, dayKey: strip.dayKey })
            dialog.answered.connect(function(value) {
                if (value !== undefined && value !== null && value !== "")
                    strip.chosen(value)
                dialog.destroy(1000)
            })
            dialog.open()
        }
    }

    Component {
        id: monthDialog
        MonthDialog {}
    }
}
