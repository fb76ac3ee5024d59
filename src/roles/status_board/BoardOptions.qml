import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The board's options: where the board is ("Branch: …", "Device: …"), "Close", and "Unpair Device" in red
// (#EF4444, moved within its hue until it reads 4.5:1 on the dialog's panel), which closes the dialog and then
// tells `unpairAsked`.
AppDialog {
    id: root

    property string branchName: ""
    property string deviceName: ""

    signal unpairAsked()

    objectName: "boardOptions"
    maxWidth: 480
    title: "Board Options"
    text: "Branch: " + branchName + "\nDevice: " + deviceName
    cancelText: "Close"

    actions: AppButton {
        objectName: "boardUnpair"
        kind: "text"
        colour: AppTheme.readable(AppPalette.red500, AppTheme.darkSurface)
        font.bold: true
        text: "Unpair Device"
        onClicked: {
            root.answer(undefined)
            Qt.callLater(root.unpairAsked)
        }
    }
}
