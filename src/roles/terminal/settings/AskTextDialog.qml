import QtQuick
import Tavrin.Core

// One line of text: a field with the focus (`hint` when empty, filled with `initial`); "OK" or Enter answers the
// text as typed, "Cancel" nothing.
AppDialog {
    id: dialog

    property string hint: ""
    property string initial: ""

    objectName: "askText"
    maxWidth: 480

    onAboutToShow: field.text = dialog.initial

    AppTextField {
        id: field
        objectName: "askText.field"
        width: parent ? parent.width : 400
        focus: true
        placeholderText: dialog.hint
        onAccepted: dialog.answer(field.text)
    }

    actions: [
        AppButton {
            objectName: "askText.cancel"
            kind: "text"
            backdrop: AppTheme.darkSurface
            text: "Cancel"
            onClicked: dialog.answer(undefined)
        },
        AppButton {
            objectName: "askText.ok"
            backdrop: AppTheme.darkSurface
            text: "OK"
            onClicked: dialog.answer(field.text)
        }
    ]
}
