import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Manager

// The sheet that edits one menu item's prices, ingredients, paid extras and picture. It works on the editor's
// copies; only "Save changes" sends them, and only when both prices read as prices (else each field says why).
AppSheet {
    id: sheet

    property QtObject editor: null
    // In front of the price fields.
    property string currencySymbol: "£"
    // What each price field says under it; "" while it reads.
    property string priceError: ""
    property string takeawayError: ""

    function openFor(itemEditor) {
        editor = itemEditor
        price.text = editor.priceText
        takeaway.text = editor.takeawayText
        priceError = ""
        takeawayError = ""
        newIngredient.text = ""
        open()
    }

    objectName: "itemSheet"
    maxHeightShare: 0.92

    onAnswered: value => {
        const e = editor
        editor = null
        if (!e)
            return
        if (value === "save") {
            e.priceText = price.text
            e.takeawayText = takeaway.text
            e.save()
        } else if (value === "camera") {
            e.camera()
        } else if (value === "library") {
            e.library()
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
                width: parent.width
                text: sheet.editor ? sheet.editor.name : ""
                color: AppTheme.darkText
                font.pixelSize: 22
                font.weight: Font.ExtraBold
                wrapMode: Text.WordWrap
            }

            Row {
                width: parent.width
                spacing: 12
                Column {
                    width: (parent.width - 12) / 2
                    spacing: 6
                    Text { text: "Price — eat in"; color: AppTheme.darkTextMuted; font.pixelSize: 14 }
                    AppTextField {
                        id: price
                        objectName: "item.price"
                        width: parent.width
                        leftPadding: Math.max(40, 24 + priceSymbol.implicitWidth)
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        error: sheet.priceError !== ""
                        onTextEdited: sheet.priceError = ""
                        Text { id: priceSymbol; x: 16; anchors.verticalCenter: parent.verticalCenter; text: sheet.currencySymbol.trim(); color: AppTheme.darkTextMuted; font.pixelSize: AppTheme.bodyTextSize }
                    }
                    Text {
                        objectName: "item.priceError"
                        visible: text !== ""
                        width: parent.width
                        text: sheet.priceError
                        color: AppTheme.errorText
                        font.pixelSize: 14
                        wrapMode: Text.WordWrap
                    }
                }
                Column {
                    width: (parent.width - 12) / 2
                    spacing: 6
                    Text { text: "Takeaway"; color: AppTheme.darkTextMuted; font.pixelSize: 14 }
                    AppTextField {
                        id: takeaway
                        objectName: "item.takeaway"
                        width: parent.width
                        leftPadding: Math.max(40, 24 + takeawaySymbol.implicitWidth)
                        placeholderText: "same"
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                        error: sheet.takeawayError !== ""
                        onTextEdited: sheet.takeawayError = ""
                        Text { id: takeawaySymbol; x: 16; anchors.verticalCenter: parent.verticalCenter; text: sheet.currencySymbol.trim(); color: AppTheme.darkTextMuted; font.pixelSize: AppTheme.bodyTextSize }
                    }
                    Text {
                        objectName: "item.takeawayError"
                        visible: text !== ""
                        width: parent.width
                        text: sheet.takeawayError
                        color: AppTheme.errorText
                        font.pixelSize: 14
                        wrapMode: Text.WordWrap
                    }
                }
            }

            ManagerHeading { text: "WHAT'S IN IT" }
            Text {
                width: parent.width
                text: "Included already — staff strike these off for free."
                color: AppTheme.darkTextMuted
                font.pixelSize: 14
                wrapMode: Text.WordWrap
            }
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: sheet.editor ? sheet.editor.ingredients : []
                    delegate: ManagerChip {
                        required property string modelData
                        required property int index
                        text: modelData
                        removable: true
                        onTapped: sheet.editor.removeIngredient(index)
                    }
                }
            }
            Text { text: "Add ingredient"; color: AppTheme.darkTextMuted; font.pixelSize: 14 }
            Row {
                width: parent.width
                spacing: 8
                AppTextField {
                    id: newIngredient
                    objectName: "item.newIngredient"
                    width: parent.width - add.width - 8
                    placeholderText: "banana"
                    onTextChanged: if (sheet.editor) sheet.editor.newIngredient = text
                    onAccepted: add.clicked()
                }
                AppButton {
                    id: add
                    objectName: "item.addIngredient"
                    kind: "tonal"
                    text: "Add"
                    backdrop: AppTheme.darkSurface
                    onClicked: {
                        if (!sheet.editor)
                            return
                        sheet.editor.newIngredient = newIngredient.text
                        sheet.editor.addIngredient()
                        newIngredient.text = ""
                    }
                }
            }

            ManagerHeading { text: "PAID EXTRAS" }
            Text {
                width: parent.width
                text: "Groups the guest adds from — oat milk, syrups."
                color: AppTheme.darkTextMuted
                font.pixelSize: 14
                wrapMode: Text.WordWrap
            }
            Text {
                visible: !sheet.editor || sheet.editor.groups.length === 0
                width: parent.width
                text: "No option groups yet — create them from the ⋮ menu."
                color: AppTheme.darkTextMuted
                font.pixelSize: 14
                wrapMode: Text.WordWrap
            }
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: sheet.editor ? sheet.editor.groups : []
                    delegate: ManagerChip {
                        required property var modelData
                        objectName: "item.group." + modelData.id
                        text: modelData.name
                        ticked: modelData.chosen
                        onTapped: sheet.editor.toggleGroup(modelData.id)
                    }
                }
            }

            Row {
                spacing: 12
                AppButton {
                    objectName: "item.camera"
                    kind: "tonal"
                    text: "Camera"
                    backdrop: AppTheme.darkSurface
                    onClicked: sheet.answer("camera")
                }
                AppButton {
                    objectName: "item.library"
                    kind: "tonal"
                    text: "Library"
                    backdrop: AppTheme.darkSurface
                    onClicked: sheet.answer("library")
                }
            }
            AppButton {
                objectName: "item.save"
                width: parent.width
                text: "Save changes"
                onClicked: {
                    if (!sheet.editor)
                        return
                    sheet.priceError = sheet.editor.priceProblem(price.text, false)
                    sheet.takeawayError = sheet.editor.priceProblem(takeaway.text, true)
                    if (sheet.priceError === "" && sheet.takeawayError === "")
                        sheet.answer("save")
                    else
                        scroller.contentY = 0  // the prices, and what they say, in view
                }
            }
        }
    }
}
