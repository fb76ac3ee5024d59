import QtQuick
import Tavrin.Core

// Pairing with a code: the code typed on the keypad, "Pair device", and the other ways to set the device up.
// Centred, at most 460 wide, scrollable. `state` is the page's `SetupScreenState`.
Item {
    id: view

    required property QtObject setupState
    property color primaryColor: AppPalette.brandPrimary
    readonly property bool paired: setupState !== null && setupState.paired
    readonly property bool busy: setupState !== null && setupState.busy

    signal back()
    signal leave()
    signal server()
    signal mobileTill()
    signal adminLogin()
    signal unpair()

    objectName: "pairingView"

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 48)
        clip: true

        Column {
            id: column
            width: Math.min(460, flick.width - 32)
            x: (flick.width - width) / 2
            y: 16
            spacing: 14

            AppButton {
                objectName: view.paired ? "setup.back" : "setup.backToWelcome"
                kind: "text"
                text: "Back"
                enabled: view.paired || !view.busy
                onClicked: view.paired ? view.leave() : view.back()
            }

            Rectangle {
                objectName: "setup.logo"
                anchors.horizontalCenter: parent.horizontalCenter
                width: logo.width + 24
                height: 68
                radius: 12
                color: AppPalette.white
                BrandLogo {
                    id: logo
                    anchors.centerIn: parent
                    height: 48
                    width: Math.max(implicitWidth, 144)
                }
                MouseArea {
                    anchors.fill: parent
                    onPressAndHold: view.server()
                }
            }

            Text {
                width: parent.width
                text: "Device setup"
                color: AppTheme.darkText
                font.pixelSize: 28
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
            }
            Text {
                width: parent.width
                text: "Enter the 6-digit pairing code from Platform → Devices. This device will become whatever it was registered as — kiosk, terminal, kitchen display or order board."
                color: AppTheme.darkTextMuted
                font.pixelSize: 15
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
            }

            AppTextField {
                id: codeField
                objectName: "setup.code"
                width: parent.width
                height: 68
                text: view.setupState ? view.setupState.code : ""
                placeholderText: "••••••"
                readOnly: true
                cursorVisible: true
                cursorPosition: text.length
                horizontalAlignment: TextInput.AlignHCenter
                font.family: "DejaVu Sans Mono"
                font.pixelSize: 30
                font.letterSpacing: 8
            }

            PairingKeypad {
                width: parent.width
                onDigit: d => view.setupState.digit(d)
                onBackspace: view.setupState.backspace()
                onClear: view.setupState.clear()
            }

            // Its line is there also while empty, so the button under it stays where it is when an error appears.
            Text {
                objectName: "setup.error"
                width: parent.width
                text: view.setupState ? view.setupState.error : ""
                color: AppTheme.errorText
                font.pixelSize: 14
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
            }

            AppButton {
                objectName: "setup.pair"
                width: parent.width
                height: 56
                text: view.busy ? "Pairing…" : "Pair device"
                font.pixelSize: 17
                enabled: !view.busy
                onClicked: view.setupState.pair()
            }

            Column {
                width: parent.width
                spacing: 10
                visible: !view.paired

                Row {
                    width: parent.width
                    spacing: 12
                    Rectangle { width: (parent.width - orText.width - 24) / 2; height: 1; color: AppTheme.darkLine; anchors.verticalCenter: parent.verticalCenter }
                    Text { id: orText; text: "or"; color: AppTheme.darkTextMuted; font.pixelSize: 14 }
                    Rectangle { width: (parent.width - orText.width - 24) / 2; height: 1; color: AppTheme.darkLine; anchors.verticalCenter: parent.verticalCenter }
                }
                AppButton {
                    objectName: "setup.mobileTill"
                    width: parent.width
                    kind: "tonal"
                    text: "Mobile Till — manager sign in"
                    enabled: !view.busy
                    onClicked: view.mobileTill()
                }
                Text {
                    width: parent.width
                    text: "Use this phone as a till. Take orders on mobile data and send the payment to any card machine in the branch."
                    color: AppTheme.darkTextMuted
                    font.pixelSize: 13
                    wrapMode: Text.WordWrap
                    horizontalAlignment: Text.AlignHCenter
                }
            }

            AppButton {
                objectName: "setup.adminLogin"
                anchors.horizontalCenter: parent.horizontalCenter
                kind: "text"
                text: "Admin login"
                onClicked: view.adminLogin()
            }

            AppButton {
                objectName: "setup.unpair"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: view.paired
                kind: "text"
                danger: true
                text: "Unpair this device"
                onClicked: view.unpair()
            }
        }
    }
}
