import QtQuick
import QtQuick.Controls

// Which deployment this device talks to: one web address, filled with the current cloud address. "Save" hands the
// typed text to `saved`; "Cancel" changes nothing.
Dialog {
    id: dialog

    property string address: ""

    signal saved(string text)

    objectName: "serverDialog"
    title: "Server"
    modal: true
    anchors.centerIn: parent
    width: Math.min(520, parent ? parent.width - 32 : 520)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    onAboutToShow: field.text = address

    contentItem: Column {
        spacing: 10

        TextField {
            id: field
            objectName: "serverField"
            width: parent.width
            placeholderText: "https://api.yourbrand.example"
            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
            selectByMouse: true
        }
        Label {
            width: parent.width
            text: "Which deployment this device talks to — the shared cloud or a brand's own server."
            wrapMode: Text.WordWrap
            opacity: 0.8
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "serverCancel"
            text: "Cancel"
            flat: true
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            objectName: "serverSave"
            text: "Save"
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }

    onAccepted: saved(field.text)
}
