import QtQuick
import Tavrin.Core
import Tavrin.Diagnostics

// "Add by address": the printer's address, its port (9100 at first) and its paper ("80mm paper", on at first).
// "Use this printer" answers {address, port, wide} as typed; "Cancel" answers nothing. What was typed is forgotten
// when it closes.
AppDialog {
    id: dialog

    objectName: "printerAddress"
    maxWidth: 520
    title: "Add by address"

    onClosed: {
        address.clear()
        port.text = "9100"
        paper.on = true
    }

    Text {
        text: "Printer IP"
        font.pixelSize: 14
        font.weight: Font.Bold
        color: AppTheme.darkTextMuted
    }
    AppTextField {
        id: address
        objectName: "printerAddress.ip"
        width: parent ? parent.width : 400
        focus: true
        placeholderText: "192.168.0.50"
        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
    }
    Text {
        text: "Port"
        font.pixelSize: 14
        font.weight: Font.Bold
        color: AppTheme.darkTextMuted
    }
    AppTextField {
        id: port
        objectName: "printerAddress.port"
        width: parent ? parent.width : 400
        text: "9100"
        inputMethodHints: Qt.ImhDigitsOnly
    }
    DiagSwitch {
        id: paper
        objectName: "printerAddress.wide"
        title: "80mm paper"
        line: "off = 58mm"
        on: true
        onFlipped: wanted => paper.on = wanted
    }

    actions: [
        AppButton {
            objectName: "printerAddress.cancel"
            kind: "text"
            backdrop: AppTheme.darkSurface
            text: "Cancel"
            onClicked: dialog.answer(undefined)
        },
        AppButton {
            objectName: "printerAddress.use"
            backdrop: AppTheme.darkSurface
            text: "Use this printer"
            onClicked: dialog.answer({ address: address.text, port: port.text, wide: paper.on })
        }
    ]
}
