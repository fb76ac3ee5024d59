import QtQuick
import Tavrin.Core

// Which deployment this device talks to: one web address, filled with the current cloud address. "Save" hands the
// typed text to `saved`; "Cancel", a tap outside or the back key change nothing.
AppDialog {
    id: dialog

    property string address: ""

    signal saved(string text)

    objectName: "serverDialog"
    title: "Server"
    text: ""
    cancelText: "Cancel"
    confirmText: "Save"

    onAboutToShow: field.text = address
    onAnswered: value => { if (value === true) saved(field.text) }

    AppTextField {
        id: field
        objectName: "serverField"
        width: parent.width
        placeholderText: "https://api.yourbrand.example"
        inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
        selectByMouse: true
    }
    Text {
        width: parent.width
        text: "Which deployment this device talks to — the shared cloud or a brand's own server."
        wrapMode: Text.WordWrap
        font.pixelSize: AppTheme.dialogTextSize
        color: AppTheme.darkTextMuted
    }
}
