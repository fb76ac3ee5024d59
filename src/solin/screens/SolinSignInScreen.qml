import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Solin

// Signing an existing stand-alone shop in, opened on top of the welcome screen. After a sign-in the restore
// screen opens when the shop on this device is still empty, else the ready screen. The back gesture always closes
// the screen.
FocusScope {
    id: screen

    readonly property alias state: signIn
    readonly property StackView stack: StackView.view
    readonly property bool shown: stack !== null && (StackView.status === StackView.Active || StackView.status === StackView.Activating)

    objectName: "solinSignIn"

    SolinSignInState {
        id: signIn
        // Only while this screen is the one shown: an answer after it has gone opens nothing.
        onRestoreRequested: if (screen.shown) screen.stack.push(restore)
        onReadyRequested: rows => { if (screen.shown) screen.stack.push(ready, { "rows": rows }) }
    }
    Component {
        id: restore
        SolinRestoreScreen {}
    }
    Component {
        id: ready
        SolinReadyScreen {}
    }
    Component {
        id: reset
        SolinResetPasswordScreen {}
    }

    function close() {
        if (screen.stack)
            screen.stack.pop()
    }
    function forgotten() {
        if (!screen.stack)
            return
        const page = screen.stack.push(reset, { "startEmail": signIn.email.trim() })
        page.closedWith.connect(changed => { if (changed === true) signIn.passwordChanged() })
    }

    ScreenFocus {}
    Keys.onBackPressed: event => { screen.close(); event.accepted = true }
    Keys.onEscapePressed: event => { screen.close(); event.accepted = true }

    SolinStepPage {
        anchors.fill: parent
        showBack: !signIn.busy
        onBack: screen.close()
        title: "Sign in"
        lead: "Use the e-mail and password you registered with."

        SolinField {
            objectName: "solin.signInEmail"
            label: "E-mail"
            hint: "you@yourshop.co.uk"
            emailKeyboard: true
            text: signIn.email
            onEdited: text => signIn.email = text
            onSubmitted: passwordField.entry.forceActiveFocus()
        }
        SolinField {
            id: passwordField
            objectName: "solin.signInPassword"
            label: "Password"
            obscure: !signIn.passwordShown
            text: signIn.password
            onEdited: text => signIn.password = text
            onSubmitted: if (!signIn.busy) signIn.signIn()
            suffix: Component {
                SolinShowButton {
                    shown: signIn.passwordShown
                    onFlip: signIn.passwordShown = !signIn.passwordShown
                }
            }
        }
        SolinQuietButton {
            objectName: "solin.forgotten"
            text: "Forgotten your password?"
            enabled: !signIn.busy
            onClicked: screen.forgotten()
        }

        actions: [
            Text {
                objectName: "solin.signInNotice"
                width: parent.width
                visible: signIn.notice !== ""
                text: signIn.notice
                color: SolinColors.success
                font.pixelSize: 15
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            },
            SolinErrorText { objectName: "solin.error"; message: signIn.error },
            SolinPrimaryButton {
                objectName: "solin.signIn"
                text: signIn.busy ? "Signing in…" : "Sign in"
                enabled: !signIn.busy
                onClicked: signIn.signIn()
            }
        ]
    }
}
