import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Manager

// The manager sign-in over the whole window, as the application's manager sign-in opens it. It answers true once
// a manager is signed in, and nothing when the manager goes back.
Popup {
    id: page

    // Reported to the count of open dialogs and sheets.
    onVisibleChanged: OpenDialogs.track(page, visible)
    Component.onDestruction: OpenDialogs.track(page, false)

    signal answered(var value)
    property string title: "Manager sign in"
    property string subtitle: "Sign in to manage this branch"
    property bool answerGiven: false

    function answer(value) {
        if (answerGiven)
            return
        answerGiven = true
        answered(value)
        close()
    }

    objectName: "managerLoginPage"
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    padding: 0
    x: 0
    y: 0
    width: parent ? parent.width : 800
    height: parent ? parent.height : 600
    background: Rectangle { color: AppTheme.darkBackground }

    contentItem: ManagerLoginScreen {
        title: page.title
        subtitle: page.subtitle
        focus: true
        onSignedIn: page.answer(true)
        onBack: page.answer(undefined)
    }

    onAboutToShow: answerGiven = false
    onClosed: {
        if (!answerGiven) {
            answerGiven = true
            answered(undefined)
        }
    }
}
