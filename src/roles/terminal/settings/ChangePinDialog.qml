import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Settings

// A member's PIN change: the PIN in use, the new one and the new one again, each masked and limited to `digits`
// digits. "Change it" answers {current, next, repeat} once all three hold (the repeat equal to the new one);
// "Cancel" answers nothing. The fields are emptied whenever the dialog closes.
AppDialog {
    id: dialog

    property string name: ""
    property int digits: 4
    readonly property bool complete: SettingsRules.pinFormComplete(current.text, next.text, repeat.text, digits)

    objectName: "changePin"
    maxWidth: 480
    title: name + "’s PIN"

    onClosed: {
        current.clear()
        next.clear()
        repeat.clear()
    }

    component PinField: AppTextField {
        width: parent ? parent.width : 360
        echoMode: TextInput.Password
        passwordCharacter: "•"
        maximumLength: dialog.digits
        // Digits only, but not a number field: the application's number pad would show the PIN as it is typed.
        inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
        validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
    }

    Text { text: "The one being used now"; color: AppTheme.darkTextMuted; font.pixelSize: 14 }
    PinField { id: current; objectName: "changePin.current"; focus: true }
    Text { text: "New PIN (" + dialog.digits + " digits)"; color: AppTheme.darkTextMuted; font.pixelSize: 14 }
    PinField { id: next; objectName: "changePin.next" }
    Text { text: "And again"; color: AppTheme.darkTextMuted; font.pixelSize: 14 }
    PinField { id: repeat; objectName: "changePin.repeat" }
    Text {
        objectName: "changePin.mismatch"
        visible: SettingsRules.pinsDiffer(next.text, repeat.text)
        text: "The two do not match."
        color: AppTheme.errorText
        font.pixelSize: 15
    }

    actions: [
        AppButton {
            objectName: "changePin.cancel"
            kind: "text"
            backdrop: AppTheme.darkSurface
            text: "Cancel"
            onClicked: dialog.answer(undefined)
        },
        AppButton {
            objectName: "changePin.ok"
            backdrop: AppTheme.darkSurface
            text: "Change it"
            enabled: dialog.complete
            onClicked: dialog.answer({ current: current.text, next: next.text, repeat: repeat.text })
        }
    ]
}
