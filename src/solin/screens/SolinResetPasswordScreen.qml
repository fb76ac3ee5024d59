import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Solin

// Setting a new password with a code sent by e-mail, opened from the sign-in screen with its e-mail. It closes
// with `closedWith(true)` once the password was changed, and with `closedWith(undefined)` when the owner goes
// back. Back in the code stage returns to the e-mail stage; the back gesture always closes the screen.
FocusScope {
    id: screen

    property string startEmail: ""
    readonly property alias state: reset
    readonly property StackView stack: StackView.view
    property bool answered: false

    signal closedWith(var changed)

    objectName: "solinReset"

    SolinResetState {
        id: reset
        email: screen.startEmail
        onDone: screen.close(true)
        onCloseRequested: screen.close(undefined)
    }

    function close(result) {
        if (!answered) {
            answered = true
            closedWith(result)
        }
        if (screen.stack && screen.StackView.status === StackView.Active)
            screen.stack.pop()
    }
    StackView.onRemoved: close(undefined)

    ScreenFocus {}
    Keys.onBackPressed: event => { screen.close(undefined); event.accepted = true }
    Keys.onEscapePressed: event => { screen.close(undefined); event.accepted = true }

    Loader {
        anchors.fill: parent
        focus: true
        sourceComponent: reset.codeStage ? codeStage : emailStage
    }

    Component {
        id: emailStage
        SolinStepPage {
            showBack: !reset.busy
            onBack: reset.back()
            title: "Forgotten your password?"
            lead: "We send a code to your e-mail. Not arrived? Look in spam."
            SolinField {
                objectName: "solin.resetEmail"
                label: "E-mail"
                hint: "you@yourshop.co.uk"
                emailKeyboard: true
                text: reset.email
                onEdited: text => reset.email = text
                onSubmitted: reset.start()
            }
            actions: [
                SolinErrorText { objectName: "solin.error"; message: reset.error },
                SolinPrimaryButton {
                    objectName: "solin.resetGo"
                    text: reset.busy ? "One moment…" : "Send code"
                    enabled: !reset.busy
                    onClicked: reset.start()
                }
            ]
        }
    }

    Component {
        id: codeStage
        SolinStepPage {
            showBack: !reset.busy
            onBack: reset.back()
            title: "Choose a new password"
            lead: "If that address has an account, a code is on its way to it. It works for 10 minutes."
            Text {
                text: "E-mail code"
                color: SolinColors.label
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            SolinCodeBoxes {
                objectName: "solin.resetCode"
                label: "E-mail code"
                autofocus: true
                text: reset.code
                onEdited: text => reset.code = text
            }
            SolinField {
                objectName: "solin.resetPassword"
                label: "New password"
                hint: "At least 8 characters"
                obscure: !reset.passwordShown
                text: reset.newPassword
                onEdited: text => reset.newPassword = text
                onSubmitted: reset.finish()
                suffix: Component {
                    SolinShowButton {
                        shown: reset.passwordShown
                        onFlip: reset.passwordShown = !reset.passwordShown
                    }
                }
            }
            SolinQuietButton {
                objectName: "solin.resendReset"
                    text: "Send the code again"
                enabled: !reset.busy
                onClicked: reset.start()
            }
            actions: [
                SolinErrorText { objectName: "solin.error"; message: reset.error },
                SolinPrimaryButton {
                    objectName: "solin.resetGo"
                    text: reset.busy ? "One moment…" : "Change password"
                    enabled: !reset.busy
                    onClicked: reset.finish()
                }
            ]
        }
    }
}
