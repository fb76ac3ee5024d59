import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Bookings

// The loyalty desk, a page over the till: it keeps the keyboard focus so that a scanner typing a card's code and
// Enter reaches it; it shows the member's card (name, stamps, the stamp row, the reward, "+1 stamp", "Give reward")
// or a partner pass (its discount and where it is valid), or waits for a scan; errors in red and successes in
// green under the view. `link` is the till's `LoyaltyLink`; going back closes it.
Rectangle {
    id: page

    property QtObject link: null
    signal closeRequested()

    objectName: "loyaltyScreen"
    color: AppTheme.darkBackground
    focus: true

    LoyaltyDesk {
        id: desk
        link: page.link
        screen: page
        onFocusWanted: page.forceActiveFocus()
    }

    ScreenFocus {}
    Keys.onEscapePressed: event => { page.closeRequested(); event.accepted = true }
    Keys.onBackPressed: event => { page.closeRequested(); event.accepted = true }
    Keys.onPressed: event => { event.accepted = desk.key(event.key, event.text) }
    Component.onCompleted: Qt.callLater(page.forceActiveFocus)

    Rectangle {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        height: 64
        color: AppTheme.darkSurface

        AppButton {
            id: back
            objectName: "loyalty.back"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            kind: "text"
            backdrop: AppTheme.darkSurface
            text: "← Back"
            onClicked: page.closeRequested()
        }
        Text {
            objectName: "loyalty.title"
            anchors.left: back.right
            anchors.leftMargin: 12
            anchors.right: action.left
            anchors.verticalCenter: parent.verticalCenter
            text: desk.title
            color: AppTheme.darkText
            font.pixelSize: 22
            font.bold: true
            elide: Text.ElideRight
        }
        AppButton {
            id: action
            objectName: desk.view === "card" ? "loyalty.next" : "loyalty.clear"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            visible: desk.view !== "waiting"
            enabled: desk.view !== "card" || !desk.busy
            kind: "text"
            backdrop: AppTheme.darkSurface
            text: desk.view === "card" ? "☺  Next customer" : "✕  Clear"
            onClicked: desk.clear()
        }
    }

    Flickable {
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: Math.max(height, body.height + 48)
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: body
            x: Math.round((parent.width - width) / 2)
            y: Math.max(24, (parent.height - height) / 2)
            width: Math.min(520, parent.width - 32)
            spacing: 14

            // Waiting for a scan.
            Column {
                objectName: "loyalty.waiting"
                visible: desk.view === "waiting"
                width: parent.width
                spacing: 12
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "▣"
                    font.pixelSize: 64
                    color: AppTheme.readable(AppColors.primary, AppTheme.darkBackground)
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: "Scan the customer's loyalty card"
                    color: AppTheme.darkText
                    font.pixelSize: 22
                    font.bold: true
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: "The QR on the card in their Apple or Google Wallet."
                    color: AppTheme.darkTextMuted
                    font.pixelSize: 16
                }
            }

            // The member's card.
            Column {
                objectName: "loyalty.card"
                visible: desk.view === "card"
                width: parent.width
                spacing: 12
                Text {
                    objectName: "loyalty.name"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: desk.memberName
                    color: AppTheme.darkText
                    font.pixelSize: 26
                    font.weight: Font.Black
                }
                Text {
                    objectName: "loyalty.stamps"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: desk.stampsLine
                    color: AppTheme.darkText
                    font.pixelSize: 18
                }
                Flow {
                    objectName: "loyalty.stampRow"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width, 10 * 44)
                    spacing: 8
                    Repeater {
                        model: desk.circles
                        Rectangle {
                            required property int index
                            readonly property bool filled: index < desk.stamps
                            width: 36
                            height: 36
                            radius: 18
                            color: filled ? AppPalette.night : "transparent"
                            border.width: 2
                            border.color: filled ? AppTheme.darkText : AppTheme.darkTextMuted
                            Text {
                                anchors.centerIn: parent
                                visible: parent.filled
                                text: "✓"
                                color: "white"
                                font.pixelSize: 18
                                font.bold: true
                            }
                        }
                    }
                }
                Text {
                    objectName: "loyalty.reward"
                    visible: text !== ""
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: desk.rewardLine
                    color: desk.rewardReady ? AppTheme.readable(AppPalette.deepGreen, AppTheme.darkBackground) : AppTheme.darkTextMuted
                    font.pixelSize: 17
                    font.bold: desk.rewardReady
                }
                AppButton {
                    objectName: "loyalty.stamp"
                    width: parent.width
                    implicitHeight: 64
                    enabled: !desk.busy
                    text: "+1 stamp"
                    font.pixelSize: 20
                    onClicked: desk.stamp()
                }
                AppButton {
                    objectName: "loyalty.redeem"
                    width: parent.width
                    kind: "tonal"
                    enabled: !desk.busy && desk.rewardReady
                    text: "Give reward"
                    onClicked: desk.redeem()
                }
            }

            // A partner pass.
            Column {
                objectName: "loyalty.partner"
                visible: desk.view === "partner"
                width: parent.width
                spacing: 12
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "★"
                    font.pixelSize: 56
                    color: AppPalette.amber500
                }
                Text {
                    objectName: "loyalty.partnerLabel"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: desk.partnerLabel
                    color: AppTheme.darkText
                    font.pixelSize: 22
                    font.bold: true
                }
                Rectangle {
                    width: parent.width
                    height: offer.height + 28
                    radius: 14
                    color: AppTheme.darkSurface
                    Column {
                        id: offer
                        x: 14
                        y: 14
                        width: parent.width - 28
                        spacing: 4
                        Text {
                            objectName: "loyalty.partnerOffer"
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: desk.partnerOffer
                            color: AppTheme.darkText
                            font.pixelSize: 26
                            font.weight: Font.Black
                        }
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WordWrap
                            text: desk.partnerValid
                            color: AppTheme.darkTextMuted
                            font.pixelSize: 16
                        }
                    }
                }
                Rectangle {
                    width: parent.width
                    height: info.height + 28
                    radius: 14
                    color: AppTheme.darkSurface
                    Column {
                        id: info
                        x: 14
                        y: 14
                        width: parent.width - 28
                        spacing: 4
                        Repeater {
                            model: ["This is a VIP discount card.", "A discounted order earns no loyalty stamp.",
                                    "Scan the card on the Checkout screen to apply the discount."]
                            Text {
                                required property string modelData
                                width: info.width
                                wrapMode: Text.WordWrap
                                text: modelData
                                color: AppTheme.darkText
                                font.pixelSize: 15
                            }
                        }
                    }
                }
                AppButton {
                    objectName: "loyalty.ok"
                    width: parent.width
                    text: "OK / Next Customer"
                    onClicked: desk.clear()
                }
            }

            BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: desk.busy && desk.view !== "partner"
                running: visible
            }
            Text {
                objectName: "loyalty.error"
                visible: desk.error !== ""
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: desk.error
                color: AppTheme.readable(AppPalette.red700, AppTheme.darkBackground)
                font.pixelSize: 16
                font.bold: true
            }
            Text {
                objectName: "loyalty.success"
                visible: desk.success !== ""
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: desk.success
                color: AppTheme.readable(AppPalette.deepGreen, AppTheme.darkBackground)
                font.pixelSize: 16
                font.bold: true
            }
        }
    }
}
