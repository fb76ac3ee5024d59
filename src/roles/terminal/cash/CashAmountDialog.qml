import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The Cash tab's amount question: an amount (digits and a point, on the number pad) and a note. "Done" answers
// {amount, note} once both are valid; "Cancel" or any other way out answers nothing.
//
//   amount.ask({ title: "Paid out", label: "How much", needReason: true })
//
// `tabState` is the tab's state, which reads both fields strictly.
AppSheet {
    id: dialog

    property QtObject tabState: null
    property string title: ""
    property string label: ""
    property bool needReason: false
    property string noteLabel: ""
    property string prefix: ""
    // What was asked for, handed back with the answer (the screen's own tag).
    property string purpose: ""

    property string amountError: ""
    property string noteError: ""

    function ask(options) {
        title = options.title || ""
        label = options.label || ""
        needReason = options.needReason === true
        noteLabel = options.noteLabel || ""
        purpose = options.purpose || ""
        amountField.text = ""
        noteField.text = ""
        amountError = ""
        noteError = ""
        answerGiven = false
        open()
    }

    function done() {
        const amount = amountField.text.trim()
        const note = noteField.text.trim()
        amountError = tabState ? tabState.amountProblem(amount) : ""
        noteError = tabState ? tabState.reasonProblem(note, needReason) : ""
        if (amountError === "" && noteError === "")
            answer({ amount: amount, note: note, purpose: purpose })
    }

    objectName: "cashAmountDialog"
    centred: true
    maxWidth: 420
    padding: 24
    onOpened: amountField.forceActiveFocus()

    contentItem: Column {
        spacing: 12

        Text {
            objectName: "cashAmount.title"
            width: parent.width
            text: dialog.title
            font.pixelSize: AppTheme.dialogTitleSize
            font.weight: Font.ExtraBold
            color: AppTheme.darkText
            wrapMode: Text.WordWrap
        }

        Text {
            width: parent.width
            text: dialog.label
            font.pixelSize: 15
            color: AppTheme.darkTextMuted
            wrapMode: Text.WordWrap
        }
        Row {
            width: parent.width
            spacing: 8
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: dialog.prefix !== ""
                text: dialog.prefix
                font.pixelSize: 26
                font.weight: Font.DemiBold
                color: AppTheme.darkText
            }
            AppTextField {
                id: amountField
                objectName: "cashAmount.amount"
                // The number pad's title.
                property string label: dialog.label
                property string prefix: dialog.prefix
                width: parent.width - (dialog.prefix !== "" ? 48 : 0)
                font.pixelSize: 26
                font.weight: Font.DemiBold
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                validator: RegularExpressionValidator { regularExpression: /[0-9.]*/ }
                error: dialog.amountError !== ""
                onTextEdited: dialog.amountError = ""
                onAccepted: dialog.done()
            }
        }
        Text {
            objectName: "cashAmount.amountError"
            visible: dialog.amountError !== ""
            text: dialog.amountError
            font.pixelSize: 15
            color: AppTheme.errorText
        }

        Text {
            width: parent.width
            text: dialog.noteLabel !== "" ? dialog.noteLabel
                                          : dialog.needReason ? "What for" : "Note (optional)"
            font.pixelSize: 15
            color: AppTheme.darkTextMuted
            wrapMode: Text.WordWrap
        }
        AppTextField {
            id: noteField
            objectName: "cashAmount.note"
            width: parent.width
            error: dialog.noteError !== ""
            onTextEdited: dialog.noteError = ""
            onAccepted: dialog.done()
        }
        Text {
            objectName: "cashAmount.noteError"
            visible: dialog.noteError !== ""
            text: dialog.noteError
            font.pixelSize: 15
            color: AppTheme.errorText
        }

        Row {
            anchors.right: parent.right
            spacing: 8
            AppButton {
                objectName: "cashAmount.cancel"
                kind: "text"
                backdrop: AppTheme.darkSurface
                text: "Cancel"
                onClicked: dialog.answer(undefined)
            }
            AppButton {
                objectName: "cashAmount.done"
                text: "Done"
                onClicked: dialog.done()
            }
        }
    }
}
