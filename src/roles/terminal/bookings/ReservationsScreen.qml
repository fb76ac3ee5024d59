import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.TillFrame
import Tavrin.Bookings

// The Reservations tab: one day of the bookings book grouped by where each party stands, the day bar (the day
// strip, the day's bookings and guests, those to confirm or waiting on another day, "Walk-in" and "New booking"),
// the offline banner, and the detail of a booking beside the list from 760 px wide, or in a sheet below that. The
// title bar opens the reminders and prints the day's list. `tabState` is the till's `ReservationsView`.
Rectangle {
    id: root

    property QtObject app: null
    property QtObject tabState: null
    readonly property QtObject view: tabState
    readonly property QtObject book: view ? view.book : null
    // The booking shown in the detail pane of the wide layout.
    property string selected: ""
    readonly property bool selectedFound: book !== null && selected !== "" && (book.revision, book.booking(selected).id !== undefined)
    readonly property string detailKey: selectedFound ? selected : ""
    readonly property bool roomy: width >= 520
    readonly property bool wide: body.width >= 760
    property bool pulling: false

    objectName: "reservationsScreen"
    color: AppTheme.darkBackground

    onViewChanged: if (view) view.screen = root
    Component.onCompleted: if (view) view.screen = root
    // The forms, sheets and dialogs opened over the window go with the screen whose context they live in.
    property var opened: []
    function keep(made) {
        opened = opened.filter(function(p) { return p !== null }).concat([made])
        return made
    }
    Component.onDestruction: {
        for (let i = 0; i < opened.length; ++i)
            if (opened[i])
                opened[i].destroy()
    }

    ScreenFocus {}

    function openForm(editId, walkIn) {
        const window = root.Window.window
        if (!window || !root.view)
            return null
        const form = formComponent.createObject(window.contentItem, { view: root.view, editId: editId || "",
                                                                      walkIn: walkIn === true, opener: root })
        form.answered.connect(function() { form.destroy(1000) })
        form.open()
        return keep(form)
    }
    function openSheet(id) {
        const window = root.Window.window
        if (!window)
            return null
        const sheet = sheetComponent.createObject(window.contentItem, { view: root.view, bookingId: id, screen: root })
        sheet.answered.connect(function() { sheet.destroy(1000) })
        sheet.open()
        return keep(sheet)
    }
    function openReminders() {
        const window = root.Window.window
        if (!window)
            return null
        const dialog = remindersComponent.createObject(window.contentItem, { book: root.book })
        dialog.answered.connect(function() { dialog.destroy(1000) })
        dialog.open()
        return keep(dialog)
    }

    Component { id: formComponent; ReservationForm {} }
    Component { id: sheetComponent; ReservationSheet {} }
    Component { id: remindersComponent; RemindersDialog {} }

    // --- the title bar ------------------------------------------------------------------------------------------
    Rectangle {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        height: 64
        color: AppTheme.darkSurface

        PosHomeButton {
            id: home
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "reservations.title"
            anchors.left: home.right
            anchors.leftMargin: 12
            anchors.right: actions.left
            anchors.verticalCenter: parent.verticalCenter
            text: "Reservations"
            color: AppTheme.darkText
            font.pixelSize: 22
            font.bold: true
            elide: Text.ElideRight
        }
        Row {
            id: actions
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            AppButton {
                id: remindersButton
                objectName: "reservations.reminders"
                kind: "text"
                backdrop: AppTheme.darkSurface
                text: root.roomy ? "◷  Reminders: " + (root.book ? root.book.remindShort : "") : "◷"
                implicitWidth: root.roomy ? Math.max(120, implicitContentWidth + 40) : 52
                ToolTip.visible: !root.roomy && hovered
                ToolTip.text: "Reminders"
                onClicked: root.openReminders()
            }
            AppButton {
                objectName: "reservations.print"
                kind: "text"
                backdrop: AppTheme.darkSurface
                text: root.roomy ? "▤  Print the list" : "▤"
                implicitWidth: root.roomy ? Math.max(120, implicitContentWidth + 40) : 52
                ToolTip.visible: !root.roomy && hovered
                ToolTip.text: "Print the list"
                onClicked: if (root.view) root.view.print()
            }
        }
    }

    // --- the day bar --------------------------------------------------------------------------------------------
    Column {
        id: dayBar
        objectName: "reservations.dayBar"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 12
        spacing: 10
        readonly property bool roomy: width >= 620

        DayStrip {
            width: parent.width
            view: root.view
            dayKey: root.book ? root.book.day : ""
            onChosen: key => { if (root.book) root.book.open(key) }
        }

        Item {
            width: parent.width
            height: dayBar.roomy ? Math.max(summary.height, keys.height) : keys.height + 10 + summary.height

            Row {
                id: keys
                anchors.right: parent.right
                // A width of its own, not a second anchor: a left anchor let go keeps the full width it set, and the
                // keys would then stand at the left under the summary.
                width: dayBar.roomy ? implicitWidth : parent.width
                spacing: 10
                AppButton {
                    id: walkInKey
                    objectName: "reservations.walkIn"
                    kind: "tonal"
                    width: dayBar.roomy ? implicitWidth : (keys.width - 10) * 2 / 5
                    implicitHeight: 56
                    text: "→  Walk-in"
                    onClicked: root.openForm("", true)
                }
                AppButton {
                    objectName: "reservations.newBooking"
                    width: dayBar.roomy ? implicitWidth : (keys.width - 10) * 3 / 5
                    implicitHeight: 56
                    text: "+  New booking"
                    onClicked: root.openForm("", false)
                }
            }

            Flow {
                id: summary
                anchors.left: parent.left
                anchors.right: dayBar.roomy ? keys.left : parent.right
                anchors.rightMargin: dayBar.roomy ? 12 : 0
                y: dayBar.roomy ? Math.max(0, (parent.height - height) / 2) : keys.height + 10
                spacing: 8

                Rectangle {
                    radius: 18
                    height: 36
                    width: sumBookings.implicitWidth + 24
                    color: AppTheme.darkSurface
                    Text {
                        id: sumBookings
                        objectName: "reservations.sumBookings"
                        anchors.centerIn: parent
                        text: "▦ " + (root.view ? root.view.bookings + " " + root.view.bookingsWord : "")
                        color: AppTheme.darkText
                        font.pixelSize: 15
                        font.bold: true
                    }
                }
                Rectangle {
                    radius: 18
                    height: 36
                    width: sumGuests.implicitWidth + 24
                    color: AppTheme.darkSurface
                    Text {
                        id: sumGuests
                        objectName: "reservations.sumGuests"
                        anchors.centerIn: parent
                        text: "☺ " + (root.view ? root.view.guests + " " + root.view.guestsWord : "")
                        color: AppTheme.darkText
                        font.pixelSize: 15
                        font.bold: true
                    }
                }
                BookingTag {
                    objectName: "reservations.toConfirm"
                    visible: root.view !== null && root.view.pendingCount > 0
                    height: 36
                    text: root.view ? root.view.pendingCount + " to confirm" : ""
                    colour: AppPalette.amber700
                    backdrop: AppTheme.darkBackground
                }
                AppButton {
                    objectName: "reservations.waitingDay"
                    visible: root.view !== null && root.view.offersWaitingDay
                    kind: "text"
                    colour: AppPalette.amber700
                    text: root.view ? root.view.waitingDayText : ""
                    onClicked: root.view.openWaitingDay()
                }
            }
        }
    }

    CannotSave {
        id: banner
        anchors.top: dayBar.bottom
        anchors.topMargin: 10
        anchors.left: parent.left
        anchors.right: parent.right
        visible: root.book !== null && root.book.offline
        height: visible ? implicitHeight : 0
        view: root.view
        onRetry: root.book.refresh()
    }

    // --- the body -------------------------------------------------------------------------------------------------
    Item {
        id: body
        anchors.top: banner.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Item {
            id: listPane
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: root.wide ? parent.width * 5 / 9 : parent.width

            ListView {
                id: list
                objectName: "reservations.list"
                anchors.fill: parent
                anchors.margins: 12
                spacing: 8
                clip: true
                model: root.view ? root.view.rows : null
                delegate: Loader {
                    required property string rowKey
                    required property string heading
                    required property var booking
                    required property bool isHeading
                    width: list.width
                    sourceComponent: isHeading ? headingRow : bookingRow
                    Component {
                        id: headingRow
                        Text {
                            topPadding: 8
                            text: heading
                            color: AppTheme.darkTextMuted
                            font.pixelSize: 15
                            font.weight: Font.Black
                        }
                    }
                    Component {
                        id: bookingRow
                        ReservationRow {
                            booking: parent && parent.booking ? parent.booking : ({})
                            view: root.view
                            selected: root.wide && root.selected !== "" && !!booking && booking.id === root.selected
                            onTapped: id => {
                                if (root.wide)
                                    root.selected = id
                                else
                                    root.openSheet(id)
                            }
                        }
                    }
                }
                onDragEnded: {
                    if (contentY < -80 && root.book && !root.pulling) {
                        root.pulling = true
                        root.book.refresh()
                    }
                }
            }
            Connections {
                target: root.book
                function onUpdated() { if (root.pulling && !root.book.loading) root.pulling = false }
            }
            BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 16
                visible: running
                running: root.pulling || (root.view !== null && root.view.spinner)
            }
            Column {
                anchors.centerIn: parent
                width: parent.width - 48
                spacing: 10
                visible: root.view !== null && root.view.rows.count === 0 && !root.view.spinner
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "▦"
                    font.pixelSize: 40
                    color: AppTheme.darkLine
                }
                Text {
                    objectName: "reservations.empty"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: root.view ? root.view.emptyText : ""
                    color: AppTheme.darkTextMuted
                    font.pixelSize: 16
                }
            }
        }

        Rectangle {
            id: divider
            visible: root.wide
            anchors.left: listPane.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: 1
            color: AppTheme.darkLine
        }

        Rectangle {
            id: detailPane
            objectName: "reservations.detailPane"
            visible: root.wide
            anchors.left: divider.right
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            color: AppTheme.darkSurface

            Text {
                objectName: "reservations.choose"
                visible: root.detailKey === ""
                anchors.centerIn: parent
                width: parent.width - 48
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: "Choose a booking to see it here."
                color: AppTheme.readable(AppPalette.gray500, AppTheme.darkSurface)
                font.pixelSize: 16
            }
            Flickable {
                anchors.fill: parent
                anchors.margins: 20
                contentHeight: pane.item ? pane.item.height : 0
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                // A new booking gets a fresh detail (its step state starts afresh).
                Loader {
                    id: pane
                    width: parent.width
                    active: false
                    sourceComponent: ReservationDetail {
                        width: pane.width
                        view: root.view
                        bookingId: root.detailKey
                        onEdit: id => root.openForm(id, false)
                    }
                }
            }
        }
    }

    onDetailKeyChanged: {
        pane.active = false
        pane.active = detailKey !== "" && wide
    }
    onWideChanged: pane.active = detailKey !== "" && wide
}
