import QtQuick
import Tavrin.Core
import Tavrin.Manager

// The sheet that makes or changes one option group: its name, pick one or several, and its options with their
// extra prices. Only "Save group" sends anything.
AppSheet {
    id: sheet

    property QtObject editor: null
    // In front of the price fields.
    property string currencySymbol: "£"

    function openFor(groupEditor) {
        if (!groupEditor)
            return
        editor = groupEditor
        name.text = editor.name
        open()
    }

    objectName: "groupSheet"
    maxHeightShare: 0.92

    onAnswered: value => {
        const e = editor
        editor = null
        if (!e)
            return
        if (value === "save") {
            e.name = name.text
            e.save()
        } else {
            e.discard()
        }
    }

    contentItem: Flickable {
        implicitHeight: column.implicitHeight
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: parent.width
            spacing: 14

            Text {
                text: sheet.editor && sheet.editor.isNew ? "New option group" : "Edit group"
                color: AppTheme.darkText
                font.pixelSize: 22
                font.weight: Font.ExtraBold
            }
            Text { text: "Group name"; color: AppTheme.darkTextMuted; font.pixelSize: 14 }
            AppTextField {
                id: name
                objectName: "group.name"
                width: parent.width
                placeholderText: "Milk, Syrup, Extra shot…"
            }
            Row {
                width: parent.width
                spacing: 12
                Column {
                    width: parent.width - pick.width - 12
                    Text {
                        text: "Pick one only"
                        color: AppTheme.darkText
                        font.pixelSize: AppTheme.bodyTextSize
                        font.weight: Font.Bold
                    }
                    Text {
                        width: parent.width
                        text: sheet.editor && sheet.editor.pickOne ? "Guest chooses a single option (which milk)"
                                                                  : "Guest can tick several (extra shot + syrup)"
                        color: AppTheme.darkTextMuted
                        font.pixelSize: 14
                        wrapMode: Text.WordWrap
                    }
                }
                ManagerSwitch {
                    id: pick
                    objectName: "group.pickOne"
                    on: sheet.editor ? sheet.editor.pickOne : false
                    onFlipped: wanted => { if (sheet.editor) sheet.editor.pickOne = wanted }
                }
            }
            ManagerHeading { text: "OPTIONS" }
            Repeater {
                model: sheet.editor ? sheet.editor.rows : []
                delegate: Row {
                    required property var modelData
                    required property int index
                    width: column.width
                    spacing: 8
                    AppTextField {
                        objectName: "group.row." + index + ".name"
                        width: parent.width - extra.width - remove.width - 16
                        placeholderText: "Name"
                        text: modelData.name
                        onTextChanged: if (sheet.editor) sheet.editor.setRowName(index, text)
                    }
                    AppTextField {
                        id: extra
                        objectName: "group.row." + index + ".extra"
                        width: 130
                        leftPadding: Math.max(34, 24 + extraSymbol.implicitWidth)
                        placeholderText: "Extra"
                        text: modelData.priceText
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        onTextChanged: if (sheet.editor) sheet.editor.setRowPrice(index, text)
                        Text { id: extraSymbol; x: 16; anchors.verticalCenter: parent.verticalCenter; text: sheet.currencySymbol.trim(); color: AppTheme.darkTextMuted; font.pixelSize: AppTheme.bodyTextSize }
                    }
                    AppButton {
                        id: remove
                        objectName: "group.row." + index + ".remove"
                        kind: "text"
                        danger: true
                        implicitWidth: 56
                        text: "✕"
                        backdrop: AppTheme.darkSurface
                        onClicked: sheet.editor.removeRow(index)
                    }
                }
            }
            AppButton {
                objectName: "group.addRow"
                kind: "tonal"
                text: "Add option"
                backdrop: AppTheme.darkSurface
                onClicked: sheet.editor.addRow()
            }
            AppButton {
                objectName: "group.save"
                width: parent.width
                text: "Save group"
                onClicked: sheet.answer("save")
            }
        }
    }
}
