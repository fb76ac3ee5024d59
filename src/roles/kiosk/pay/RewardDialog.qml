import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Kiosk
import Tavrin.KioskPay

// The ready loyalty reward offered to the customer: a gift, the greeting (without the name when it is empty or
// "Guest"), "🎁 Your free wrap is ready", what the reward covers, and two buttons, the second twice as wide: "Save
// for later" (`cancelLoyaltyReward`) and "Use my reward now" (`applyLoyaltyReward`). Only its buttons close it;
// `answered(used)` tells which was chosen. `kioskState` is the kiosk's state.
Popup {
    id: dialog

    // In the kiosk frame's popup layer: lowered and scaled with the pages.
    KioskGlass.fitted: true

    property QtObject kioskState: null
    signal answered(bool used)

    onVisibleChanged: OpenDialogs.track(dialog, visible)
    Component.onDestruction: OpenDialogs.track(dialog, false)

    objectName: "rewardDialog"
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 32
    width: parent ? Math.min(parent.width - 64, 640) : 640
    x: parent ? (parent.width - width) / 2 : 0
    // Centred by its own measure: a position read from the height the window cuts would move it again.
    y: parent ? (parent.height - implicitHeight) / 2 : 0

    Overlay.modal: Rectangle {
        color: AppTheme.scrim
    }

    background: Rectangle {
        radius: 24
        color: AppPalette.kioskCream
    }

    contentItem: Column {
        spacing: 16

        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "🎁"
            font.pixelSize: 56
            color: AppPalette.nearBlack
        }
        Label {
            objectName: "rewardGreeting"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: PayTexts.rewardGreeting(PayTexts.loyaltyName(dialog.kioskState))
            color: AppPalette.nearBlack
            font.pixelSize: 28
            font.weight: Font.Black
        }
        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "🎁 Your free wrap is ready"
            color: AppTheme.readable(AppPalette.green700, AppPalette.kioskCream)
            font.pixelSize: 20
            font.weight: Font.Bold
        }
        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Choose any wrap from the menu and its base price is on us. Extra meat or a meal upgrade (fries and a drink) is the only thing you pay for."
            color: AppPalette.gray700
            font.pixelSize: 18
        }
        Row {
            width: parent.width
            spacing: 12
            KioskButton {
                objectName: "rewardLater"
                width: (parent.width - 12) / 3
                minWidth: 0
                outlined: true
                colour: AppPalette.kioskDarkGold
                text: "Save for later"
                upper: false
                onClicked: {
                    PayTexts.cancelLoyaltyReward(dialog.kioskState)
                    dialog.answered(false)
                    dialog.close()
                }
            }
            KioskButton {
                objectName: "rewardUse"
                width: (parent.width - 12) * 2 / 3
                minWidth: 0
                text: "Use my reward now"
                upper: false
                onClicked: {
                    PayTexts.applyLoyaltyReward(dialog.kioskState)
                    dialog.answered(true)
                    dialog.close()
                }
            }
        }
    }
}
