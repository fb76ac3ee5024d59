import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Core

// While a card refund runs on the machine: what the machine says now, and "Cancel" (once pressed it reads
// "Cancelling…" and is disabled). Neither a tap outside nor the back key closes it; it goes when the refund ends.
AppDialog {
    id: dialog
    objectName: "refundProgress"

    property QtObject progress: null

    title: progress ? progress.title : ""
    dismissable: false

    // The refund ended (or its progress went): the dialog closes.
    readonly property bool over: progress === null || progress.finished
    onOverChanged: if (over) dialog.answer(true)
    onOpened: if (over) dialog.answer(true)

    RowLayout {
        width: parent.width
        spacing: 14
        BusyIndicator {
            implicitWidth: 32
            implicitHeight: 32
            running: true
        }
        Text {
            objectName: "refundProgress.status"
            Layout.fillWidth: true
            text: dialog.progress ? dialog.progress.status : ""
            color: AppTheme.darkText
            font.pixelSize: 16
            wrapMode: Text.WordWrap
        }
    }

    actions: [
        AppButton {
            objectName: "refundProgress.cancel"
            kind: "tonal"
            backdrop: AppTheme.darkSurface
            enabled: dialog.progress !== null && !dialog.progress.cancelling
            text: dialog.progress !== null && dialog.progress.cancelling ? "Cancelling…" : "Cancel"
            onClicked: dialog.progress.cancel()
        }
    ]
}
