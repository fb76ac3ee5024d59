import QtQuick
import Tavrin.Core

// A card refund that did not go through: why, "Try the refund again" ("again"), "Record as refunded" ("manual",
// only when the till cannot tell whether the money went) and "Close" ("close"). It cannot be dismissed.
AppDialog {
    id: dialog
    objectName: "refundFailure"

    property bool unconfirmed: false

    dismissable: false

    Column {
        width: parent.width
        spacing: 8
        // A card with a bar across it: amber when the result is unknown, red otherwise.
        Text {
            objectName: "refundFailure.icon"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "⊘"
            font.pixelSize: 40
            color: AppTheme.readable(dialog.unconfirmed ? AppPalette.amber700 : AppPalette.red700, AppTheme.darkSurface)
        }
        Text {
            objectName: "refundFailure.title"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: dialog.title
            font.pixelSize: AppTheme.dialogTitleSize
            font.weight: Font.ExtraBold
            color: AppTheme.darkText
            wrapMode: Text.WordWrap
        }
        Text {
            objectName: "refundFailure.text"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: dialog.text
            font.pixelSize: AppTheme.dialogTextSize
            color: AppPalette.gray300
            wrapMode: Text.WordWrap
        }
        Flow {
            width: parent.width
            spacing: 12
            AppButton {
                objectName: "refundFailure.again"
                backdrop: AppTheme.darkSurface
                text: "Try the refund again"
                onClicked: dialog.answer("again")
            }
            AppButton {
                objectName: "refundFailure.manual"
                visible: dialog.unconfirmed
                kind: "tonal"
                backdrop: AppTheme.darkSurface
                text: "Record as refunded"
                onClicked: dialog.answer("manual")
            }
            AppButton {
                objectName: "refundFailure.close"
                kind: "text"
                backdrop: AppTheme.darkSurface
                text: "Close"
                onClicked: dialog.answer("close")
            }
        }
    }
}
