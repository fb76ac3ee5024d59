import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Shell
import Tavrin.Manager

// The manager's sign-in: the form, and after a login that works at several branches, the branch choice. It
// signs the manager in and says so (`signedIn`); the caller closes it and looks at the session.
FocusScope {
    id: root

    property string title: "Manager sign in"
    property string subtitle: "Sign in to manage this branch"
    property QtObject session: Shell.manager
    readonly property alias loginState: login
    signal signedIn()
    signal back()

    objectName: "managerLoginScreen"
    focus: true

    // The screen takes the keyboard focus when shown, so the back key and Escape reach it.
    ScreenFocus {}
    Keys.onEscapePressed: event => { root.goBack(); event.accepted = true }
    Keys.onBackPressed: event => { root.goBack(); event.accepted = true }

    function goBack() {
        if (login.choosingBranch)
            login.back()
        else
            root.back()
    }

    ManagerLoginState {
        id: login
        session: root.session
        onSignedIn: root.signedIn()
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.darkBackground
    }

    // The header bar.
    Rectangle {
        id: bar
        width: parent.width
        height: 64
        color: AppTheme.darkSurface
        AppButton {
            objectName: "login.close"
            backdrop: AppTheme.darkSurface
            anchors.verticalCenter: parent.verticalCenter
            x: 8
            kind: "text"
            text: "←"
            onClicked: root.goBack()
        }
        Text {
            anchors.centerIn: parent
            text: root.title
            color: AppTheme.darkText
            font.pixelSize: AppTheme.appBarTitleSize
            font.weight: Font.Bold
        }
    }

    Flickable {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: body.implicitHeight + 64
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: body
            y: 32
            width: Math.min(440, root.width - 48)
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 16

            // --- the form ------------------------------------------------------------------------------------
            Column {
                width: parent.width
                spacing: 16
                visible: !login.choosingBranch

                Text {
                    width: parent.width
                    text: root.subtitle
                    color: AppTheme.darkText
                    font.pixelSize: 24
                    font.weight: Font.ExtraBold
                    wrapMode: Text.WordWrap
                }
                Text {
                    width: parent.width
                    text: "Same email and password as the web console."
                    color: AppTheme.darkTextMuted
                    font.pixelSize: AppTheme.bodyTextSize
                    wrapMode: Text.WordWrap
                }
                AppTextField {
                    id: email
                    objectName: "login.email"
                    width: parent.width
                    placeholderText: "Email"
                    inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                    onTextChanged: login.email = text
                    onAccepted: password.forceActiveFocus()
                }
                AppTextField {
                    id: password
                    objectName: "login.password"
                    width: parent.width
                    placeholderText: "Password"
                    echoMode: TextInput.Password
                    onTextChanged: login.password = text
                    onAccepted: login.submit()
                }
                Rectangle {
                    objectName: "login.errorBox"
                    visible: login.error !== ""
                    width: parent.width
                    height: errorText.implicitHeight + 24
                    radius: 10
                    color: AppPalette.darkRedWash
                    border.width: 1
                    border.color: AppTheme.errorText
                    Text {
                        id: errorText
                        objectName: "login.error"
                        anchors.fill: parent
                        anchors.margins: 12
                        text: login.error
                        color: AppTheme.errorText
                        font.pixelSize: AppTheme.bodyTextSize
                        wrapMode: Text.WordWrap
                    }
                }
                AppButton {
                    objectName: "login.submit"
                    width: parent.width
                    text: login.busy ? "Signing in…" : "Sign in"
                    enabled: !login.busy
                    onClicked: login.submit()
                }
            }

            // --- the branch choice ---------------------------------------------------------------------------
            Column {
                width: parent.width
                spacing: 12
                visible: login.choosingBranch

                Text {
                    text: "Which branch?"
                    color: AppTheme.darkText
                    font.pixelSize: 24
                    font.weight: Font.ExtraBold
                }
                Text {
                    text: "This login works at more than one."
                    color: AppTheme.darkTextMuted
                    font.pixelSize: AppTheme.bodyTextSize
                }
                Repeater {
                    model: login.branches
                    delegate: Rectangle {
                        required property var modelData
                        required property int index
                        objectName: "login.branch." + index
                        width: body.width
                        height: Math.max(64, names.implicitHeight + 24)
                        radius: 12
                        color: AppTheme.darkSurface
                        border.width: 1
                        border.color: AppTheme.darkLine
                        Column {
                            id: names
                            anchors.verticalCenter: parent.verticalCenter
                            x: 16
                            width: parent.width - 64
                            Text {
                                width: parent.width
                                text: modelData.name
                                color: AppTheme.darkText
                                font.pixelSize: AppTheme.bodyTextSize
                                font.weight: Font.Bold
                                elide: Text.ElideRight
                            }
                            Text {
                                width: parent.width
                                text: modelData.subdomain
                                color: AppTheme.darkTextMuted
                                font.pixelSize: 14
                                elide: Text.ElideRight
                            }
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.right: parent.right
                            anchors.rightMargin: 16
                            text: "›"
                            color: AppTheme.darkTextMuted
                            font.pixelSize: 24
                        }
                        MouseArea {
                            anchors.fill: parent
                            enabled: !login.busy
                            onClicked: login.pickBranch(index)
                        }
                    }
                }
                AppButton {
                    objectName: "login.back"
                    kind: "text"
                    text: "← Back"
                    onClicked: login.back()
                }
            }
        }
    }
}
