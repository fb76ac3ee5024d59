import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Bookings

// The booking and walk-in form: a dialog that a tap outside does not close (wide from 820 px: at most 1040 by 720,
// rounded; narrower: the whole screen). Its title and "Close", the offline banner, the party size, then for a
// booking the day strip, the free times by morning, afternoon and evening, "Other time" and the tables, for a walk-in
// the free tables ("Wait" first); the guest's name and phone, the extra fields (allergy, occasion, note) and their
// add buttons; the read-back line, the error and the save button. `view` is the Reservations tab's state, `editId`
// the booking changed ("" for a new one), `walkIn` a walk-in party, `opener` the screen that opened it.
AppSheet {
    id: dialog

    property QtObject view: null
    property string editId: ""
    property bool walkIn: false
    property Item opener: null

    readonly property bool wide: parent ? parent.width >= 820 : true
    readonly property QtObject book: view ? view.book : null

    objectName: "reservationForm"
    dismissable: false
    centred: wide
    padding: 0
    topPadding: 0
    width: parent ? (wide ? Math.min(1040, parent.width - 48) : parent.width) : 1040
    height: parent ? (wide ? Math.min(720, parent.height - 32) : parent.height) : 720
    y: parent ? (wide ? Math.round((parent.height - height) / 2) : 0) : 0

    ReservationFormState {
        id: form
        view: dialog.view
        editId: dialog.editId
        walkIn: dialog.walkIn
        opener: dialog.opener
        onCloseRequested: dialog.answer(true)
    }

    background: Rectangle {
        color: AppTheme.darkSurface
        radius: dialog.wide ? 16 : 0
        border.width: dialog.wide ? 1 : 0
        border.color: AppTheme.darkLine
    }

    component Field: Column {
        id: field
        property string label: ""
        property string key: ""
        property string value: ""
        property bool phone: false
        property bool words: false
        property string focusKey: ""
        signal edited(string text)
        spacing: 4
        bottomPadding: 12
        Text {
            text: field.label
            font.pixelSize: 14
            color: AppTheme.darkTextMuted
        }
        AppTextField {
            id: input
            objectName: "form.field." + field.label
            width: field.width
            text: field.value
            font.pixelSize: 17
            font.weight: 600
            inputMethodHints: field.phone ? Qt.ImhDialableCharactersOnly : Qt.ImhNone
            onTextEdited: field.edited(text)
        }
        onVisibleChanged: if (visible && field.key !== "" && field.focusKey === field.key) input.forceActiveFocus()
    }

    contentItem: Item {
        implicitHeight: 600

        // --- header --------------------------------------------------------------------------------------------
        Item {
            id: head
            anchors.left: parent.left
            anchors.right: parent.right
            height: 64
            Text {
                objectName: "form.title"
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                text: form.title
                color: AppTheme.darkText
                font.pixelSize: 22
                font.weight: Font.Black
            }
            AppButton {
                objectName: "form.close"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                kind: "text"
                backdrop: AppTheme.darkSurface
                enabled: !form.saving
                text: "✕"
                implicitWidth: 52
                ToolTip.visible: hovered
                ToolTip.text: "Close"
                onClicked: dialog.answer(undefined)
            }
        }
        CannotSave {
            id: banner
            anchors.top: head.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            visible: dialog.book !== null && dialog.book.offline
            height: visible ? implicitHeight : 0
            view: dialog.view
            onRetry: form.tryAgain()
        }
        Rectangle { id: topRule; anchors.top: banner.bottom; width: parent.width; height: 1; color: AppTheme.darkLine }

        // --- body ------------------------------------------------------------------------------------------------
        Item {
            id: bodyArea
            anchors.top: topRule.bottom
            anchors.bottom: bottomRule.top
            anchors.left: parent.left
            anchors.right: parent.right

            Flickable {
                id: firstScroll
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: dialog.wide ? parent.width * 11 / 20 : parent.width
                contentHeight: dialog.wide ? first.height + 40 : secondNarrow.y + secondNarrow.height + 20
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                Column {
                    id: first
                    x: 20
                    y: 20
                    width: firstScroll.width - 40
                    spacing: 0

                    FormLabel { text: "Guests" }
                    Flow {
                        width: parent.width
                        spacing: 6
                        Repeater {
                            model: 8
                            PickTile {
                                required property int index
                                objectName: "form.guests." + (index + 1)
                                width: 46
                                height: 52
                                label: String(index + 1)
                                selected: !form.many && form.guests === index + 1
                                onTapped: form.chooseNumber(index + 1)
                            }
                        }
                        PickTile {
                            objectName: "form.guests.many"
                            visible: !form.many
                            width: 58
                            height: 52
                            label: "9+"
                            onTapped: form.chooseMany()
                        }
                        Row {
                            visible: form.many
                            spacing: 8
                            AppButton {
                                objectName: "form.fewer"
                                kind: "tonal"
                                backdrop: AppTheme.darkSurface
                                enabled: form.guests >= 10
                                implicitWidth: 52
                                text: "−"
                                ToolTip.visible: hovered
                                ToolTip.text: "Fewer"
                                onClicked: form.fewer()
                            }
                            Text {
                                objectName: "form.manyGuests"
                                anchors.verticalCenter: parent.verticalCenter
                                text: form.guests
                                color: AppTheme.readable(AppColors.primary, AppTheme.darkSurface)
                                font.pixelSize: 24
                                font.weight: Font.Black
                            }
                            AppButton {
                                objectName: "form.more"
                                kind: "tonal"
                                backdrop: AppTheme.darkSurface
                                enabled: form.guests <= 98
                                implicitWidth: 52
                                text: "+"
                                ToolTip.visible: hovered
                                ToolTip.text: "More"
                                onClicked: form.moreGuests()
                            }
                        }
                    }
                    Item { width: 1; height: 18 }

                    // A walk-in's table.
                    Column {
                        visible: dialog.walkIn
                        width: parent.width
                        spacing: 0
                        FormLabel { text: "Table" }
                        Flow {
                            width: parent.width
                            spacing: 8
                            PickTile {
                                objectName: "form.wait"
                                width: 110
                                height: 60
                                label: "Wait"
                                sub: "No table yet"
                                selected: form.seat === ""
                                onTapped: form.setSeat("")
                            }
                            Repeater {
                                model: form.walkInTiles
                                PickTile {
                                    required property var modelData
                                    objectName: "form.seat." + modelData.number
                                    width: 84
                                    height: 60
                                    label: modelData.number
                                    sub: modelData.sub
                                    muted: modelData.kept === true
                                    selected: modelData.selected === true
                                    onTapped: form.setSeat(modelData.number)
                                }
                            }
                        }
                        Text {
                            objectName: "form.noFreeTable"
                            visible: form.noFreeTable
                            width: parent.width
                            topPadding: 8
                            wrapMode: Text.WordWrap
                            text: "Every table has a bill open. They can wait on the list."
                            color: AppTheme.readable(AppPalette.gray500, AppTheme.darkSurface)
                            font.pixelSize: 15
                        }
                    }

                    // A booking's day and time.
                    Column {
                        visible: !dialog.walkIn
                        width: parent.width
                        spacing: 0
                        FormLabel { text: "Day" }
                        DayStrip {
                            width: parent.width
                            view: dialog.view
                            dayKey: form.dayKey
                            onChosen: key => form.setDay(key)
                        }
                        Item { width: 1; height: 18 }
                        Item {
                            width: parent.width
                            height: timeLabel.implicitHeight
                            FormLabel { id: timeLabel; text: "Time" }
                            BusyIndicator {
                                anchors.right: parent.right
                                width: 18
                                height: 18
                                visible: form.looking
                                running: form.looking
                            }
                        }
                        Text {
                            objectName: "form.slotsNote"
                            visible: form.slotsNote !== ""
                            width: parent.width
                            wrapMode: Text.WordWrap
                            bottomPadding: 8
                            text: form.slotsNote
                            color: AppTheme.readable(AppPalette.gray500, AppTheme.darkSurface)
                            font.pixelSize: 15
                        }
                        Repeater {
                            model: form.slotGroups
                            Column {
                                required property var modelData
                                width: first.width
                                spacing: 6
                                bottomPadding: 10
                                Text {
                                    text: modelData.name
                                    color: AppTheme.darkTextMuted
                                    font.pixelSize: 14
                                    font.bold: true
                                }
                                Flow {
                                    width: parent.width
                                    spacing: 6
                                    Repeater {
                                        model: modelData.slots
                                        PickTile {
                                            required property var modelData
                                            objectName: "form.slot." + modelData.time
                                            width: 78
                                            height: 52
                                            label: modelData.time
                                            sub: modelData.full ? "Full" : ""
                                            muted: modelData.full === true
                                            selected: modelData.selected === true
                                            onTapped: form.chooseSlot(modelData.index)
                                        }
                                    }
                                }
                            }
                        }
                        Flow {
                            width: parent.width
                            spacing: 6
                            PickTile {
                                objectName: "form.chosenAt"
                                visible: form.otherAt !== ""
                                width: 84
                                height: 52
                                label: form.otherAt
                                selected: true
                            }
                            PickTile {
                                objectName: "form.otherTime"
                                width: 124
                                height: 52
                                label: "Other time"
                                onTapped: form.otherTime()
                            }
                        }
                    }
                }

                // The guest's half, under the first one on a narrow screen.
                Column {
                    id: secondNarrow
                    visible: !dialog.wide
                    x: 20
                    y: first.y + first.height + 18
                    width: firstScroll.width - 40
                    Loader {
                        width: parent.width
                        active: !dialog.wide
                        sourceComponent: guestHalf
                    }
                }
            }

            Rectangle {
                id: middleRule
                visible: dialog.wide
                anchors.left: firstScroll.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: 1
                color: AppTheme.darkLine
            }

            Flickable {
                id: secondScroll
                visible: dialog.wide
                anchors.left: middleRule.right
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                contentHeight: second.height + 40
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Loader {
                    id: second
                    x: 20
                    y: 20
                    width: secondScroll.width - 40
                    active: dialog.wide
                    sourceComponent: guestHalf
                }
            }
        }

        Rectangle { id: bottomRule; anchors.bottom: foot.top; width: parent.width; height: 1; color: AppTheme.darkLine }

        // --- foot ---------------------------------------------------------------------------------------------------
        Item {
            id: foot
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: dialog.wide ? Math.max(84, words.height + 28) : words.height + 8 + 56 + 28

            Column {
                id: words
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.right: dialog.wide ? save.left : parent.right
                anchors.rightMargin: dialog.wide ? 16 : 20
                y: dialog.wide ? (foot.height - height) / 2 : 14
                spacing: 4
                Text {
                    objectName: "form.readBack"
                    width: parent.width
                    text: form.readBack
                    maximumLineCount: 2
                    wrapMode: Text.WordWrap
                    elide: Text.ElideRight
                    color: AppTheme.darkText
                    font.pixelSize: 17
                    font.weight: Font.ExtraBold
                }
                Text {
                    objectName: "form.error"
                    visible: form.error !== ""
                    width: parent.width
                    text: form.error
                    maximumLineCount: 3
                    wrapMode: Text.WordWrap
                    elide: Text.ElideRight
                    color: AppTheme.readable(AppPalette.red700, AppTheme.darkSurface)
                    font.pixelSize: 15
                    font.bold: true
                }
            }
            AppButton {
                id: save
                objectName: "form.save"
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.left: dialog.wide ? undefined : parent.left
                anchors.leftMargin: 20
                y: dialog.wide ? (foot.height - height) / 2 : words.y + words.height + 8
                implicitWidth: Math.max(190, implicitContentWidth + 40)
                implicitHeight: 56
                enabled: !form.saving
                text: form.saveWords
                onClicked: form.save()
            }
        }
    }

    Component {
        id: guestHalf
        Column {
            spacing: 0
            FormLabel { text: "Guest" }
            Field {
                width: parent.width
                label: form.nameLabel
                value: form.name
                words: true
                onEdited: text => form.name = text
            }
            Field {
                width: parent.width
                label: "Phone"
                value: form.phone
                phone: true
                onEdited: text => form.phone = text
            }
            AppButton {
                objectName: "form.tables"
                visible: !dialog.walkIn
                width: parent.width
                kind: "tonal"
                backdrop: AppTheme.darkSurface
                implicitHeight: 54
                text: "▦  " + form.tablesText + "  ›"
                onClicked: form.chooseTables()
            }
            Item { width: 1; height: dialog.walkIn ? 0 : 12 }
            Field {
                visible: form.more.indexOf("Allergy") >= 0
                width: parent.width
                key: "Allergy"
                focusKey: form.focusKey
                label: "Allergy"
                value: form.allergies
                onEdited: text => form.allergies = text
            }
            Field {
                visible: form.more.indexOf("Occasion") >= 0
                width: parent.width
                key: "Occasion"
                focusKey: form.focusKey
                label: "Occasion"
                value: form.occasion
                onEdited: text => form.occasion = text
            }
            Field {
                visible: form.more.indexOf("Note") >= 0
                width: parent.width
                key: "Note"
                focusKey: form.focusKey
                label: "Note for the team"
                value: form.note
                onEdited: text => form.note = text
            }
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: form.addKeys
                    AppButton {
                        required property string modelData
                        objectName: "form.add." + modelData
                        kind: "tonal"
                        backdrop: AppTheme.darkSurface
                        text: "+  " + modelData
                        onClicked: form.addMore(modelData)
                    }
                }
            }
        }
    }
}
