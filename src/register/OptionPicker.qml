import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The option picker of one ticket line: a dialog on wide screens (a rail of sections beside them, all of them in
// one list when they fit, else the one chosen), a bottom sheet below 600 px (one list). Its header holds the item's
// name and the whole order's allergies; its foot the kitchen note or the line's own allergies, CANCEL and DONE
// (UPDATE when a line is edited), which answers true and is on only while every asked group is answered.
AppSheet {
    id: sheet

    required property QtObject picker
    property bool asSheet: false
    property int tab: 0

    objectName: "optionPicker"
    centred: !asSheet
    maxWidth: asSheet ? 100000 : 1040
    maxHeightShare: asSheet ? (parent && parent.height >= 760 ? 0.7 : 0.94) : Math.min(1, 780 / Math.max(1, parent ? parent.height : 780))
    padding: 16
    topPadding: asSheet ? 28 : 16
    height: parent ? parent.height * maxHeightShare : 600

    // Every section of the item: the plate, each asked group, the extras.
    readonly property var sections: picker.sections

    function scrollTo(index) {
        tab = index
        const target = wideList.itemAt(index)
        if (target && wide.fits)
            Qt.callLater(() => { wideFlick.contentY = Math.min(target.y, Math.max(0, wideFlick.contentHeight - wideFlick.height)) })
    }

    contentItem: Item {
        id: body

        // Header: the item and the whole order's allergies.
        Item {
            id: head
            width: parent.width
            height: 52
            Text {
                width: parent.width - allergy.width - 16
                anchors.verticalCenter: parent.verticalCenter
                text: sheet.picker.itemName
                color: AppTheme.darkText
                font.pixelSize: 22 * AppTheme.textFactor
                font.weight: Font.Black
                elide: Text.ElideRight
            }
            Item {
                id: allergy
                objectName: "picker.orderAllergies"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(240, allergyText.implicitWidth + 24)
                height: 48
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 4
                    radius: 16
                    visible: sheet.picker.orderAllergies.length > 0
                    color: AppPalette.darkRedFill
                }
                Text {
                    id: allergyText
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, 216)
                    text: sheet.picker.orderAllergies.length > 0 ? "⚠ " + sheet.picker.orderAllergies.join(", ")
                                                                  : "⚠ Allergies — whole order"
                    color: sheet.picker.orderAllergies.length > 0 ? AppPalette.red300 : AppTheme.readable(AppColors.primary, AppTheme.darkSurface)
                    font.pixelSize: 14 * AppTheme.textFactor
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                }
                MouseArea { anchors.fill: parent; onClicked: sheet.picker.editAllergies() }
            }
        }

        // The narrow list.
        Flickable {
            id: narrowFlick
            visible: sheet.asSheet
            anchors.top: head.bottom
            anchors.bottom: foot.top
            anchors.topMargin: 8
            width: parent.width
            contentHeight: narrowList.height + 16
            clip: true
            readonly property real scale_: sheet.picker.scaleFor(width, height)

            Column {
                id: narrowList
                width: narrowFlick.width
                spacing: 14

                NoteField {
                    visible: sheet.picker.notePosition === "top"
                    width: parent.width
                    picker: sheet.picker
                    label: "Note for the kitchen"
                    hint: "e.g. extra crispy, no ice, allergy note…"
                }
                PickerSection {
                    width: parent.width
                    visible: sheet.picker.ingredients.length > 0
                    picker: sheet.picker
                    entry: ({ kind: "plate", group: -1 })
                }
                Repeater {
                    model: sheet.asSheet ? sheet.picker.groups : []
                    delegate: PickerGroup {
                        required property var modelData
                        width: narrowList.width
                        picker: sheet.picker
                        entry: modelData
                        scale_: narrowFlick.scale_
                    }
                }
                PickerSection {
                    width: parent.width
                    visible: sheet.picker.hasExtras
                    picker: sheet.picker
                    entry: ({ kind: "extras", group: -1 })
                }
                Rectangle {
                    visible: sheet.picker.flagged.length > 0
                    width: parent.width
                    height: flaggedText.implicitHeight + 20
                    radius: 10
                    color: AppPalette.darkRedFill
                    Text {
                        id: flaggedText
                        x: 12
                        width: parent.width - 24
                        anchors.verticalCenter: parent.verticalCenter
                        text: "⚠ Allergy at this table — flagged ingredients are struck off: " + sheet.picker.flagged.join(", ")
                        color: AppPalette.red300
                        font.pixelSize: 14 * AppTheme.textFactor
                        wrapMode: Text.WordWrap
                    }
                }
            }
        }

        // The wide layout: the rail and the sections.
        Row {
            id: wide
            visible: !sheet.asSheet
            anchors.top: head.bottom
            anchors.bottom: foot.top
            anchors.topMargin: 8
            width: parent.width
            readonly property real railWidth: Math.min(288, width * 0.34)
            readonly property bool fits: sheet.picker.fitsTogether(width - railWidth - 33, height)

            ListView {
                id: rail
                objectName: "picker.rail"
                width: wide.railWidth
                height: wide.height
                spacing: 6
                clip: true
                model: sheet.sections
                delegate: Rectangle {
                    id: entry
                    required property var modelData
                    required property int index
                    readonly property bool current: sheet.tab === index
                    width: rail.width
                    height: Math.max(56, texts.implicitHeight + 16)
                    radius: 10
                    color: current ? AppTheme.darkControl : "transparent"
                    border.color: current ? AppTheme.darkLine : "transparent"
                    Column {
                        id: texts
                        x: 12
                        width: parent.width - 56
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            width: parent.width
                            text: entry.modelData.title
                            color: entry.current ? AppTheme.readable(AppColors.primary, AppTheme.darkControl) : AppTheme.darkText
                            font.pixelSize: 15 * AppTheme.textFactor
                            font.weight: Font.Bold
                            elide: Text.ElideRight
                        }
                        Text {
                            width: parent.width
                            text: entry.modelData.summary
                            color: AppTheme.darkTextMuted
                            font.pixelSize: 12 * AppTheme.textFactor
                            maximumLineCount: 2
                            wrapMode: Text.WordWrap
                            elide: Text.ElideRight
                        }
                    }
                    Text {
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: entry.modelData.mark === "done" ? "✔" : entry.modelData.mark === "missing" ? "!"
                              : entry.modelData.mark === "count" ? String(entry.modelData.count) : ""
                        color: entry.modelData.mark === "done" ? AppPalette.green400 : entry.modelData.mark === "missing" ? AppPalette.amber400 : AppTheme.darkText
                        font.pixelSize: 16 * AppTheme.textFactor
                        font.weight: Font.Black
                    }
                    MouseArea { anchors.fill: parent; onClicked: sheet.scrollTo(entry.index) }
                }
            }

            Rectangle { width: 1; height: wide.height; color: AppTheme.darkLine }

            Flickable {
                id: wideFlick
                objectName: "picker.panel"
                width: wide.width - wide.railWidth - 1
                height: wide.height
                contentHeight: wideColumn.height + (wide.fits ? height * 0.75 : 16)
                clip: true
                readonly property real scale_: sheet.picker.scaleFor(width - 32, height)

                Column {
                    id: wideColumn
                    x: 16
                    width: wideFlick.width - 32
                    spacing: 0
                    Repeater {
                        id: wideList
                        model: sheet.asSheet ? [] : sheet.sections
                        delegate: Column {
                            required property var modelData
                            required property int index
                            width: wideColumn.width
                            visible: wide.fits || sheet.tab === index
                            PickerSection {
                                width: parent.width
                                picker: sheet.picker
                                entry: modelData
                                grid: true
                                scale_: wideFlick.scale_
                            }
                            Rectangle { width: parent.width; height: 17; color: "transparent"; Rectangle { y: 8; width: parent.width; height: 1; color: AppTheme.darkLine } }
                        }
                    }
                }
            }
        }

        // The note row and the buttons.
        Column {
            id: foot
            anchors.bottom: parent.bottom
            width: parent.width
            spacing: 8

            Row {
                visible: sheet.picker.notePosition !== "off" && !(sheet.picker.noteOpen || sheet.picker.note.trim() !== "")
                spacing: 8
                AppButton {
                    objectName: "picker.addNote"
                    kind: "text"
                    text: "✎ Add note"
                    backdrop: AppTheme.darkSurface
                    onClicked: sheet.picker.noteOpen = true
                }
                AppButton {
                    objectName: "picker.lineAllergies"
                    kind: "text"
                    danger: sheet.picker.lineAllergies.length > 0
                    text: sheet.picker.lineAllergies.length > 0 ? "⚠ " + sheet.picker.lineAllergies.join(", ") : "⚠ Allergy — this item"
                    backdrop: AppTheme.darkSurface
                    onClicked: sheet.picker.editLineAllergies()
                }
            }
            NoteField {
                visible: sheet.picker.notePosition !== "off" && (sheet.picker.noteOpen || sheet.picker.note.trim() !== "")
                width: parent.width
                picker: sheet.picker
                label: "Add Note:"
                hint: "e.g. Less ice, extra hot…"
                focusWhenShown: sheet.picker.noteOpen
            }

            Row {
                anchors.right: parent.right
                spacing: 12
                readonly property bool tight: foot.width < 400
                AppButton {
                    objectName: "picker.cancel"
                    width: parent.tight ? (foot.width - 12) * 2 / 5 : 150
                    height: 50
                    danger: true
                    text: "CANCEL"
                    backdrop: AppTheme.darkSurface
                    onClicked: sheet.answer(false)
                }
                AppButton {
                    objectName: "picker.done"
                    width: parent.tight ? (foot.width - 12) * 3 / 5 : 190
                    height: 50
                    colour: AppTheme.success
                    text: sheet.picker.confirmText
                    enabled: sheet.picker.valid
                    backdrop: AppTheme.darkSurface
                    onClicked: sheet.answer(true)
                }
            }
        }

        // A tap outside any control takes the keyboard focus away.
        TapHandler { onTapped: body.forceActiveFocus() }
    }
}
