import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Core

// The till's pay screen over one checkout (`checkout`: its CheckoutState). Three layouts by the room it gets:
// narrow (under 560 wide: cards in one column and a Charge bar), wide and tall (mode tabs, the split panel, and a
// band with the bill and the pad), wide and not tall (mode tabs, a left column and the pad filling the rest).
// A keyboard-like scanner types into it: characters collect until Enter hands them to the checkout.
FocusScope {
    id: screen
    objectName: "checkoutScreen"

    required property QtObject checkout
    readonly property var v: checkout ? checkout.view : ({})
    readonly property bool narrow: width < 560
    readonly property bool tall: !narrow && body.height > width
    // Where the back key leads once the checkout has let go (the host takes the page away).
    signal leave()

    focus: true
    Component.onCompleted: forceActiveFocus()

    // After the first frame: the preset tender's charge starts (it goes with the screen).
    Timer {
        interval: 0
        running: true
        onTriggered: if (screen.checkout) screen.checkout.shown()
    }

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            screen.checkout.keyEnter()
            event.accepted = true
        } else if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            if (screen.checkout && screen.checkout.back())
                screen.leave()
            event.accepted = true
        } else if (event.text.length > 0 && !event.isAutoRepeat) {
            screen.checkout.keyText(event.text)
            event.accepted = true
        }
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.darkBackground
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Title bar.
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 64
            color: AppTheme.darkSurface
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 16
                spacing: 8
                AppButton {
                    id: backKey
                    objectName: "checkoutBack"
                    kind: "text"
                    text: "‹ Back"
                    backdrop: AppTheme.darkSurface
                    onClicked: if (screen.checkout.back()) screen.leave()
                }
                Text {
                    Layout.fillWidth: true
                    text: screen.v.title !== undefined ? screen.v.title : ""
                    color: AppTheme.darkText
                    font.pixelSize: 20
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                }
                AppTextField {
                    id: tableField
                    objectName: "tableField"
                    visible: screen.v.eatIn === true && !screen.narrow
                    Layout.preferredWidth: 160
                    placeholderText: "Table"
                    text: screen.v.tableText !== undefined ? screen.v.tableText : ""
                    onTextEdited: screen.checkout.setTableText(text)
                }
            }
            // The short notices of the checkout, laid over the title between the bar's two controls, so that they
            // never cover the keys they ask for (the pad, CASH and CARD).
            Rectangle {
                objectName: "checkoutNotice"
                property bool laidOver: true
                visible: screen.checkout !== null && screen.checkout.notice !== ""
                // (The row of the bar starts 8 in.)
                x: 8 + backKey.x + backKey.width + 8
                width: (tableField.visible ? tableField.x : parent.width - 8) - x
                y: 4
                height: parent.height - 8
                radius: 10
                color: screen.checkout !== null && screen.checkout.noticeError ? AppPalette.red900 : AppPalette.gray900
                border.width: 1
                border.color: AppTheme.darkLine
                Text {
                    objectName: "checkoutNoticeText"
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    anchors.topMargin: 4
                    anchors.bottomMargin: 4
                    verticalAlignment: Text.AlignVCenter
                    text: screen.checkout !== null ? screen.checkout.notice : ""
                    color: "white"
                    font.pixelSize: 15
                    font.weight: Font.Bold
                    wrapMode: Text.WordWrap
                    fontSizeMode: Text.Fit
                    minimumPixelSize: 11
                }
            }
        }

        // Body.
        Item {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true

            Loader {
                anchors.fill: parent
                sourceComponent: screen.narrow ? narrowBody : (screen.tall ? tallBody : wideBody)
            }
        }

        // Bottom bar.
        AppButton {
            objectName: "chargeBar"
            visible: screen.v.mode === "whole" && screen.width < 560
            Layout.fillWidth: true
            Layout.margins: 12
            text: screen.v.chargeText !== undefined ? screen.v.chargeText : ""
            onClicked: screen.checkout.charge()
        }
        AppButton {
            objectName: "keepOpenBar"
            visible: !(screen.v.mode === "whole" && screen.width < 560) && screen.v.keepOpenShown === true
            Layout.fillWidth: true
            Layout.margins: 12
            colour: AppPalette.green700
            text: screen.v.keepOpenText !== undefined ? screen.v.keepOpenText : ""
            onClicked: screen.checkout.keepOpen()
        }
    }

    Component {
        id: narrowBody
        Flickable {
            contentHeight: cards.implicitHeight + 24
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ColumnLayout {
                id: cards
                width: parent.width - 24
                x: 12
                y: 12
                spacing: 12
                CheckoutTotalCard { Layout.fillWidth: true; checkout: screen.checkout }
                CheckoutExtrasCard { Layout.fillWidth: true; checkout: screen.checkout }
                CheckoutServiceCard {
                    Layout.fillWidth: true
                    visible: screen.v.eatIn === true
                    checkout: screen.checkout
                }
                CheckoutSection {
                    Layout.fillWidth: true
                    title: "Payment"
                    CheckoutModeTabs { width: parent.width; checkout: screen.checkout; segments: true }
                    CheckoutModeBody { width: parent.width; checkout: screen.checkout }
                }
            }
        }
    }

    Component {
        id: tallBody
        ColumnLayout {
            spacing: 8
            CheckoutModeTabs {
                Layout.fillWidth: true
                Layout.margins: 8
                checkout: screen.checkout
            }
            Item {
                id: middle
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                CheckoutSplitPanel {
                    x: 0
                    width: middle.width - (screen.v.mode === "item" ? 290 + 8 : 0)
                    height: middle.height
                    visible: screen.v.mode !== "whole"
                    checkout: screen.checkout
                }
                CheckoutShare {
                    x: middle.width - 290
                    width: 290
                    height: middle.height
                    visible: screen.v.mode === "item"
                    checkout: screen.checkout
                }
            }
            RowLayout {
                readonly property real band: Math.min(Math.max(Math.min(0.62 * body.height, 640), 500), body.height - 292)
                Layout.fillWidth: true
                Layout.preferredHeight: band
                Layout.margins: 8
                spacing: 8
                CheckoutBillPanel {
                    Layout.preferredWidth: 0.42 * screen.width
                    Layout.fillHeight: true
                    checkout: screen.checkout
                }
                CheckoutPad {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignBottom
                    checkout: screen.checkout
                }
            }
        }
    }

    Component {
        id: wideBody
        ColumnLayout {
            spacing: 8
            CheckoutModeTabs {
                Layout.fillWidth: true
                Layout.margins: 8
                checkout: screen.checkout
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.leftMargin: 8
                Layout.rightMargin: 8
                Layout.bottomMargin: 8
                spacing: 8
                ColumnLayout {
                    readonly property int shareHeight: {
                        const ticked = screen.v.share !== undefined ? screen.v.share.lines.length : 0
                        const s = ticked >= 2 || screen.v.discountOn === true ? 400 : 300
                        return Math.min(s, 0.5 * body.height)
                    }
                    // The left column gives way where the pad would be too narrow for keys of 48 px.
                    readonly property real columnWidth: Math.min(Math.min(Math.max(0.36 * screen.width, 320), 440),
                                                                 screen.width - 24 - 250)
                    Layout.fillWidth: false
                    Layout.preferredWidth: columnWidth
                    Layout.maximumWidth: columnWidth
                    Layout.fillHeight: true
                    spacing: 8
                    CheckoutBillPanel {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        visible: screen.v.mode === "whole"
                        checkout: screen.checkout
                    }
                    CheckoutSplitPanel {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        visible: screen.v.mode !== "whole"
                        checkout: screen.checkout
                    }
                    CheckoutShare {
                        Layout.fillWidth: true
                        Layout.preferredHeight: parent.shareHeight
                        visible: screen.v.mode === "item"
                        checkout: screen.checkout
                    }
                }
                CheckoutPad {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.minimumWidth: 250
                    fill: true
                    checkout: screen.checkout
                }
            }
        }
    }

    CheckoutDialogs {
        anchors.fill: parent
        checkout: screen.checkout
    }
}
