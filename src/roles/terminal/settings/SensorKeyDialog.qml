import QtQuick
import Tavrin.Core

// The key of the venue's fridge and freezer sensors, typed by a manager and sent to the office: "Save" answers the
// key trimmed, "Remove key" the empty text, "Cancel" nothing. The field is not masked (a read-only key) and is
// emptied when the dialog closes; the till keeps nothing of it.
AppDialog {
    id: dialog

    objectName: "sensorKey"
    maxWidth: 520
    title: "Sensor key"
    text: "The read-only key for this venue's fridges and freezers. It is kept in the office and never stored on this till."

    onClosed: field.clear()

    AppTextField {
        id: field
        objectName: "sensorKey.field"
        width: parent ? parent.width : 400
        focus: true
        placeholderText: "ro_…"
        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
    }

    actions: [
        AppButton {
            objectName: "sensorKey.cancel"
            kind: "text"
            backdrop: AppTheme.darkSurface
            text: "Cancel"
            onClicked: dialog.answer(undefined)
        },
        AppButton {
            objectName: "sensorKey.remove"
            kind: "text"
            danger: true
            backdrop: AppTheme.darkSurface
            text: "Remove key"
            onClicked: dialog.answer("")
        },
        AppButton {
            objectName: "sensorKey.save"
            backdrop: AppTheme.darkSurface
            text: "Save"
            onClicked: dialog.answer(field.text.trim())
        }
    ]
}
