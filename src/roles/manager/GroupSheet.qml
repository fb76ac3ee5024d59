import QtQuick
import Tavrin.Core
import Tavrin.Manager

// The sheet that makes or changes one option group: its name, pick one or several, and its options with their
// extra prices. Only "Save group" sends anything, and only when every named option's extra reads as a price.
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
        id: scroller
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
                id: rowList
                model: sheet.editor ? sheet.editor.rows : []
                delegate: Column {
                    id: valueRow
                    required property var modelData
                    required property int index
                    readonly property alias name: rowName.text
                    readonly property alias extraText: extra.text
                    // What the "Extra" field says under it; "" while it reads.
                    property string problem: ""
                    width: column.width
                    spacing: 4
                    Row {
                        width: parent.width
                        spacing: 8
                        AppTextField {
                            id: rowName
                            objectName: "group.row." + valueRow.index + ".name"
                            width: parent.width - extra.width - remove.width - 16
                            placeholderText: "Name"
                            text: valueRow.modelData.name
                            onTextChanged: if (sheet.editor) sheet.editor.setRowName(valueRow.index, text)
                        }
                        AppTextField {
                            id: extra
                            objectName: "group.row." + valueRow.index + ".extra"
                            width: 130
                            leftPadding: Math.max(34, 24 + extraSymbol.implicitWidth)
                            placeholderText: "Extra"
                            text: valueRow.modelData.priceText
                            inputMethodHints: Qt.ImhFormattedNumbersOnly
                            error: valueRow.problem !== ""
                            onTextEdited: valueRow.problem = ""
                            onTextChanged: if (sheet.editor) sheet.editor.setRowPrice(valueRow.index, text)
                            Text { id: extraSymbol; x: 16; anchors.verticalCenter: parent.verticalCenter; text: sheet.currencySymbol.trim(); color: AppTheme.darkTextMuted; font.pixelSize: AppTheme.bodyTextSize }
                        }
                        AppButton {
                            id: remove
                            objectName: "group.row." + valueRow.index + ".remove"
                            kind: "text"
                            danger: true
                            implicitWidth: 56
                            text: "✕"
                            backdrop: AppTheme.darkSurface
                            onClicked: sheet.editor.removeRow(valueRow.index)
                        }
                    }
                    Text {
                        objectName: "group.row." + valueRow.index + ".extraError"
                        visible: text !== ""
                        width: parent.width
                        text: valueRow.problem
                        color: AppTheme.errorText
                        font.pixelSize: 14
                        wrapMode: Text.WordWrap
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
                onClicked: {
                    if (!sheet.editor)
                        return
                    // A named option's extra is saved only as typed: an emptied one is 0, one that is no price is
                    // refused under its field.
                    let refused = null
                    for (let i = 0; i < rowList.count; ++i) {
                        const row = rowList.itemAt(i)
                        row.problem = row.name.trim() === "" ? "" : sheet.editor.priceProblem(row.extraText, true)
                        if (row.problem !== "" && refused === null)
                            refused = row
                    }
                    if (refused === null)
                        sheet.answer("save")
                    else  // the first refused option, and what it says, in view
                        scroller.contentY = Math.max(0, Math.min(refused.y, scroller.contentHeight - scroller.height))
                }
            }
        }
    }
}
