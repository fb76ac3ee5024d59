import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Core

// While a card sale runs on the machine: what the machine shows, and Cancel. Neither a tap outside nor the back
// key closes it; it goes when the sale ends.
AppDialog {
    id: dialog
    objectName: "cardWaiting"

    required property QtObject waiting

    title: waiting ? waiting.title : ""
    dismissable: false

    RowLayout {
        width: parent.width
        spacing: 14
        BusyIndicator {
            implicitWidth: 32
            implicitHeight: 32
            running: true
        }
        Text {
            objectName: "cardStatus"
            Layout.fillWidth: true
            text: dialog.waiting ? dialog.waiting.status : ""
            color: AppTheme.darkText
            font.pixelSize: 16
            wrapMode: Text.WordWrap
        }
    }
    DialogButtons {
        AppButton {
            objectName: "cancelCard"
            kind: "tonal"
            backdrop: AppTheme.darkSurface
            enabled: dialog.waiting !== null && !dialog.waiting.cancelling
            text: dialog.waiting !== null && dialog.waiting.cancelling ? "Cancelling…" : "Cancel"
            onClicked: dialog.waiting.cancel()
        }
    }
}
