import QtQuick
import Tavrin.Core

// The card reader's refund: the payment, the amount to refund (up to what is left) and a reason, chosen from the
// chips or typed. "Refund to card" answers {amount, reason} once a reason is given; "Cancel" nothing.
AppDialog {
    id: dialog
    objectName: "readerRefund"

    property string taken: ""
    property string alreadyLine: ""
    property string amountLabel: ""
    property string amount: ""
    property var reasons: []

    maxWidth: 560
    onAboutToShow: {
        amountField.text = dialog.amount
        reasonField.text = ""
    }

    Text {
        objectName: "readerRefund.taken"
        width: parent ? parent.width : 400
        text: dialog.taken
        color: AppTheme.darkTextMuted
        font.pixelSize: 15
        wrapMode: Text.WordWrap
    }
    Text {
        objectName: "readerRefund.already"
        visible: dialog.alreadyLine !== ""
        width: parent ? parent.width : 400
        text: dialog.alreadyLine
        color: AppTheme.darkTextMuted
        font.pixelSize: 15
    }
    Text {
        width: parent ? parent.width : 400
        text: dialog.amountLabel
        color: AppTheme.darkText
        font.pixelSize: 15
    }
    Row {
        spacing: 8
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "£"
            color: AppTheme.darkText
            font.pixelSize: 18
        }
        AppTextField {
            id: amountField
            objectName: "readerRefund.amount"
            width: 200
            inputMethodHints: Qt.ImhFormattedNumbersOnly
        }
    }
    Flow {
        width: parent ? parent.width : 400
        spacing: 8
        Repeater {
            model: dialog.reasons
            AppButton {
                objectName: "readerRefund.reason" + index
                kind: "tonal"
                backdrop: AppTheme.darkSurface
                text: modelData
                onClicked: reasonField.text = modelData
            }
        }
    }
    AppTextField {
        id: reasonField
        objectName: "readerRefund.reason"
        width: parent ? parent.width : 400
        placeholderText: "Reason"
    }

    actions: [
        AppButton {
            objectName: "readerRefund.cancel"
            kind: "text"
            backdrop: AppTheme.darkSurface
            text: "Cancel"
            onClicked: dialog.answer(undefined)
        },
        AppButton {
            objectName: "readerRefund.go"
            danger: true
            backdrop: AppTheme.darkSurface
            text: "Refund to card"
            onClicked: {
                if (reasonField.text.trim() !== "")
                    dialog.answer({ amount: amountField.text, reason: reasonField.text })
            }
        }
    ]
}
