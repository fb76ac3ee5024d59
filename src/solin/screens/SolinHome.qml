import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Solin

// What a stand-alone till shows while it is signed in to its shop and not paired as a till (a launch that could
// not put the shop back, an opening that failed): open the till, set up the card machine, sign out, and the state
// of the shop's backups with any notice from the account service.
FocusScope {
    id: home

    objectName: "solinHome"

    ScreenFocus {}

    Rectangle {
        anchors.fill: parent
        color: SolinColors.page
    }

    AppDialog {
        id: signOutDialog
        objectName: "solin.signOutDialog"
        title: "Sign out?"
        text: "The till closes until you sign in again. Your shop's menu, staff and sales stay on this device."
        cancelText: "Cancel"
        confirmText: "Sign out"
        onAnswered: value => { if (value === true) Solin.signOut() }
    }

    Flickable {
        id: scroll
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 64)
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: Math.min(460, scroll.width - 48)
            x: (scroll.width - width) / 2
            y: Math.max(32, (scroll.contentHeight - implicitHeight) / 2)
            spacing: 16

            Rectangle {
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
            }
            Text {
                objectName: "solin.businessName"
                width: parent.width
                visible: Solin.businessName !== ""
                text: Solin.businessName
                color: SolinColors.text
                font.pixelSize: 28
                font.weight: Font.ExtraBold
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
            Text {
                objectName: "solin.homeLead"
                width: parent.width
                text: "Your shop is kept on this device. Open the till to start selling. Your manager PIN is " + Solin.managerPin + " until you change it."
                color: SolinColors.secondary
                font.pixelSize: 16
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
            SolinNote {
                objectName: "solin.notice"
                visible: Solin.notice !== ""
                icon: "⚑"
                text: Solin.notice
            }
            SolinNote {
                objectName: "solin.quietWarning"
                visible: Solin.quietTooLong
                icon: "☁"
                text: "This till has not reached Tavrin for over 30 days, so your sales are not backed up. Connect it to the internet and close the day. You can keep selling as normal."
            }
            SolinPrimaryButton {
                objectName: "solin.openTill"
                text: Solin.opening ? "Opening…" : "Open the till"
                enabled: !Solin.opening
                onClicked: Solin.openTill()
            }
            SolinOutlineButton {
                objectName: "solin.cardMachine"
                glyph: "◉"
                label: "Card machine"
                enabled: !Solin.opening
                onClicked: Solin.openCardMachine(home)
            }
            SolinOutlineButton {
                objectName: "solin.signOut"
                glyph: "⇥"
                label: "Sign out"
                enabled: !Solin.opening
                onClicked: signOutDialog.open()
            }
            Text {
                objectName: "solin.backupStatus"
                width: parent.width
                text: Solin.backupStatus
                color: SolinColors.secondary
                font.pixelSize: 14
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
        }
    }
}
