import QtQuick
import QtQuick.Controls
import Tavrin.Core

// Pairing with a code: the code typed on the keypad, "Pair device", and the other ways to set the device up.
// Centred, at most 460 wide, scrollable. `state` is the page's `SetupScreenState`.
Item {
    id: view

    required property QtObject setupState
    property color primaryColor: "#D62828"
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

            Button {
                objectName: view.paired ? "setup.back" : "setup.backToWelcome"
                text: "Back"
                flat: true
                enabled: view.paired || !view.busy
                onClicked: view.paired ? view.leave() : view.back()
            }

            Rectangle {
                objectName: "setup.logo"
                anchors.horizontalCenter: parent.horizontalCenter
                width: logo.width + 24
                height: 68
                radius: 12
                color: "#FFFFFF"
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
                color: "#FFFFFF"
                font.pixelSize: 28
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
            }
            Text {
                width: parent.width
                text: "Enter the 6-digit pairing code from Platform → Devices. This device will become whatever it was registered as — kiosk, terminal, kitchen display or order board."
                color: "#9CA3AF"
                font.pixelSize: 15
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
            }

            TextField {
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

            Text {
                objectName: "setup.error"
                width: parent.width
                visible: text !== ""
                text: view.setupState ? view.setupState.error : ""
                color: "#F87171"
                font.pixelSize: 14
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
            }

            Button {
                objectName: "setup.pair"
                width: parent.width
                height: 56
                text: view.busy ? "Pairing…" : "Pair device"
                enabled: !view.busy
                onClicked: view.setupState.pair()
                background: Rectangle {
                    radius: 12
                    color: parent.enabled ? (parent.down ? Qt.darker(view.primaryColor, 1.2) : view.primaryColor)
                                          : "#3A3F47"
                }
                contentItem: Text {
                    text: parent.text
                    color: "#FFFFFF"
                    font.pixelSize: 17
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }

            Column {
                width: parent.width
                spacing: 10
                visible: !view.paired

                Row {
                    width: parent.width
                    spacing: 12
                    Rectangle { width: (parent.width - orText.width - 24) / 2; height: 1; color: "#30363D"; anchors.verticalCenter: parent.verticalCenter }
                    Text { id: orText; text: "or"; color: "#9CA3AF"; font.pixelSize: 14 }
                    Rectangle { width: (parent.width - orText.width - 24) / 2; height: 1; color: "#30363D"; anchors.verticalCenter: parent.verticalCenter }
                }
                Button {
                    objectName: "setup.mobileTill"
                    width: parent.width
                    height: 48
                    text: "Mobile Till — manager sign in"
                    enabled: !view.busy
                    onClicked: view.mobileTill()
                    background: Rectangle {
                        radius: 12
                        color: parent.down ? "#1F2630" : "transparent"
                        border.width: 1
                        border.color: "#4B5563"
                    }
                    contentItem: Text {
                        text: parent.text
                        color: parent.enabled ? "#F3F4F6" : "#6B7280"
                        font.pixelSize: 15
                        font.bold: true
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
                Text {
                    width: parent.width
                    text: "Use this phone as a till. Take orders on mobile data and send the payment to any card machine in the branch."
                    color: "#9CA3AF"
                    font.pixelSize: 13
                    wrapMode: Text.WordWrap
                    horizontalAlignment: Text.AlignHCenter
                }
            }

            Button {
                objectName: "setup.adminLogin"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Admin login"
                flat: true
                onClicked: view.adminLogin()
            }

            Button {
                objectName: "setup.unpair"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: view.paired
                text: "Unpair this device"
                flat: true
                onClicked: view.unpair()
            }
        }
    }
}
