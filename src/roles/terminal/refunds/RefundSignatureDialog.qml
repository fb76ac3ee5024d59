import QtQuick
import QtQuick.Layouts
import Tavrin.Core

// The card machine asks for a signature for this refund: "Signature matches" answers true, "Does not match"
// false. It cannot be dismissed.
AppDialog {
    id: dialog
    objectName: "refundSignature"

    title: "Check the signature"
    text: "The card machine is asking for a signature for this refund. Ask the customer to sign the slip, then "
          + "compare it with the signature on the back of the card."
    dismissable: false

    Text {
        objectName: "refundSignature.pen"
        text: "✎"
        font.pixelSize: 34
        color: AppTheme.darkText
    }

    actions: [
        AppButton {
            objectName: "refundSignature.no"
            kind: "text"
            backdrop: AppTheme.darkSurface
            text: "Does not match"
            onClicked: dialog.answer(false)
        },
        AppButton {
            objectName: "refundSignature.yes"
            backdrop: AppTheme.darkSurface
            text: "Signature matches"
            onClicked: dialog.answer(true)
        }
    ]
}
