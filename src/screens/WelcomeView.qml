import QtQuick
import Tavrin.Core

// The ways to start on a new device: create a stand-alone shop, sign in to one, pair with a code from the
// cloud, or set the device up as a mobile till. The set-up page gives it its actions and its busy and error
// values. Wide layout from 900 logical pixels up, narrow below.
Item {
    id: view

    property bool busy: false
    property string error: ""
    property color primaryColor: AppPalette.brandPrimary
    readonly property bool wide: width >= 900
    // "device" in the narrow layout; in the wide one "iPad" on Apple's tablets and "tablet" elsewhere.
    readonly property string deviceWord: !wide ? "device" : (Qt.platform.os === "ios" ? "iPad" : "tablet")

    signal create()
    signal signIn()
    signal pair()
    signal mobileTill()
    signal server()

    objectName: "welcomeView"

    component Logo: Rectangle {
        id: tile
        property real logoHeight: 48
        signal longPressed()
        width: logo.width + 24
        height: logoHeight + 20
        radius: 12
        color: AppPalette.white
        BrandLogo {
            id: logo
            anchors.centerIn: parent
            height: tile.logoHeight
            width: Math.max(implicitWidth, tile.logoHeight * 3)
        }
        MouseArea {
            anchors.fill: parent
            onPressAndHold: tile.longPressed()
        }
    }

    component Cards: Column {
        id: cards
        property bool large: false
        property color primaryColor
        property bool busy
        property string deviceWord
        signal create()
        signal signIn()
        signal pair()
        spacing: large ? 16 : 12

        WelcomeCard {
            objectName: "welcome.create"
            width: parent.width
            large: cards.large
            primary: true
            primaryColor: cards.primaryColor
            icon: "⌂"
            title: "Create your restaurant"
            subtitle: "New to Tavrin? Register and set up your till."
            enabled: !cards.busy
            onTapped: cards.create()
        }
        WelcomeCard {
            objectName: "welcome.signIn"
            width: parent.width
            large: cards.large
            icon: "⇥"
            title: "Sign in"
            subtitle: "Already registered? Bring your menu and sales to this " + cards.deviceWord + "."
            enabled: !cards.busy
            onTapped: cards.signIn()
        }
        WelcomeCard {
            objectName: "welcome.pair"
            width: parent.width
            large: cards.large
            icon: "⠿"
            iconColor: AppPalette.amber500
            title: "Pair with a code"
            subtitle: "For venues whose devices are managed from the cloud. Enter the 6-digit code from your manager."
            enabled: !cards.busy
            onTapped: cards.pair()
        }
    }

    component MobileTillButton: AppButton {
        property bool busy
        objectName: "welcome.mobileTill"
        kind: "text"
        text: busy ? "Setting up…" : "Mobile Till: manager sign in"
        enabled: !busy
    }

    // Made while there is an error to show (its text and font are not made for a view without one).
    component ErrorText: Loader {
        id: errorBox
        property string error
        active: error !== ""
        visible: active
        sourceComponent: Text {
            objectName: "welcomeError"
            text: errorBox.error
            color: AppTheme.errorText
            font.pixelSize: 14
            wrapMode: Text.WordWrap
        }
    }

    // Made once the view has its size, so that the layout is built once, for the width it is shown at.
    Loader {
        id: layout
        anchors.fill: parent
        active: view.width > 0
        sourceComponent: view.wide ? wideLayout : narrowLayout
    }

    // Narrow: one centred column, at most 520 wide, at least as tall as the screen: the logo, the two lines, the
    // cards, free space, then the mobile-till button at the bottom.
    Component {
        id: narrowLayout

        Flickable {
            id: narrow
            objectName: "welcomeNarrow"
            contentWidth: width
            contentHeight: Math.max(height, narrowColumn.implicitHeight + narrowTill.height + 72)
            clip: true

            Column {
                id: narrowColumn
                width: Math.min(520, narrow.width - 40)
                x: (narrow.width - width) / 2
                y: 24
                spacing: 14

                Logo {
                    objectName: "welcome.logo"
                    logoHeight: 48
                    anchors.horizontalCenter: parent.horizontalCenter
                    onLongPressed: view.server()
                }
                Text {
                    width: parent.width
                    text: "Welcome to Tavrin"
                    color: AppTheme.darkText
                    font.pixelSize: 28
                    font.bold: true
                    horizontalAlignment: Text.AlignHCenter
                }
                Text {
                    objectName: "welcomeLine"
                    width: parent.width
                    text: "A till for your shop, on this " + view.deviceWord + "."
                    color: AppTheme.darkTextMuted
                    font.pixelSize: 16
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                }
                Cards {
                    width: parent.width
                    primaryColor: view.primaryColor
                    busy: view.busy
                    deviceWord: view.deviceWord
                    onCreate: view.create()
                    onSignIn: view.signIn()
                    onPair: view.pair()
                }
                ErrorText {
                    width: parent.width
                    error: view.error
                }
            }

            MobileTillButton {
                id: narrowTill
                anchors.horizontalCenter: parent.horizontalCenter
                y: narrow.contentHeight - height - 24
                busy: view.busy
                onClicked: view.mobileTill()
            }
        }
    }

    // Wide: two halves side by side, each scrolling on its own and at least as tall as the screen.
    Component {
        id: wideLayout

        Row {
            objectName: "welcomeWide"
            Rectangle {
                id: leftPanel
                width: parent.width / 2
                height: parent.height
                color: AppTheme.darkField

                Flickable {
                    id: left
                    anchors.fill: parent
                    contentWidth: width
                    contentHeight: Math.max(height, leftColumn.implicitHeight + 96)
                    clip: true

                    Column {
                        id: leftColumn
                        width: Math.min(480, left.width - 96)
                        x: (left.width - width) / 2
                        y: Math.max(48, (left.contentHeight - implicitHeight) / 2)
                        spacing: 22

                        Logo {
                            objectName: "welcome.logo"
                            logoHeight: 52
                            onLongPressed: view.server()
                        }
                        Text {
                            objectName: "welcomeHeadline"
                            width: parent.width
                            text: "A till for your shop, on this " + view.deviceWord + "."
                            color: AppTheme.darkText
                            font.pixelSize: 34
                            font.bold: true
                            wrapMode: Text.WordWrap
                        }
                        Repeater {
                            model: ["Works without the internet. Sales stay on the device.",
                                "Free with Dojo card payments.",
                                "Vesko, our setup assistant, helps you set up your menu."]
                            delegate: Row {
                                required property string modelData
                                spacing: 12
                                width: leftColumn.width
                                Text {
                                    text: "✓"
                                    color: AppTheme.readable(view.primaryColor, leftPanel.color)
                                    font.pixelSize: 18
                                    font.bold: true
                                }
                                Text {
                                    width: parent.width - 30
                                    text: modelData
                                    color: AppPalette.gray300
                                    font.pixelSize: 17
                                    wrapMode: Text.WordWrap
                                }
                            }
                        }
                    }
                }
            }

            Flickable {
                id: right
                width: parent.width / 2
                height: parent.height
                contentWidth: width
                contentHeight: Math.max(height, rightColumn.implicitHeight + 96)
                clip: true

                Column {
                    id: rightColumn
                    width: Math.min(520, right.width - 96)
                    x: (right.width - width) / 2
                    y: Math.max(48, (right.contentHeight - implicitHeight) / 2)
                    spacing: 18

                    Text {
                        width: parent.width
                        text: "How do you want to start?"
                        color: AppTheme.darkText
                        font.pixelSize: 24
                        font.bold: true
                    }
                    Cards {
                        width: parent.width
                        large: true
                        primaryColor: view.primaryColor
                        busy: view.busy
                        deviceWord: view.deviceWord
                        onCreate: view.create()
                        onSignIn: view.signIn()
                        onPair: view.pair()
                    }
                    ErrorText {
                        width: parent.width
                        error: view.error
                    }
                    MobileTillButton {
                        anchors.horizontalCenter: parent.horizontalCenter
                        busy: view.busy
                        onClicked: view.mobileTill()
                    }
                }
            }
        }
    }
}
