import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Kiosk
import Tavrin.KioskPay

// The scan sheet: it rises from the bottom and takes one scan from the barcode reader, which types like a keyboard
// (a partner pass, the shop's loyalty card or the app's four digits; `ScanSheetState` tells them apart and hands
// them to the kiosk's state). It has no text field: it holds the keyboard focus itself, asked for when it opens and
// again after each refused scan. With the shop's loyalty card and a join address, a panel shows the address as a QR
// code. "No thanks, carry on", a tap beside it or a swipe down close it with false; an accepted scan closes it with
// true, and `answered(result, notice)` hands the green notice to show (empty: none). `kioskState` is the kiosk's
// state.
Popup {
    id: sheet

    // In the kiosk frame's popup layer: lowered and scaled with the pages.
    KioskGlass.fitted: true

    property QtObject kioskState: null
    property bool result: false
    property string notice: ""
    readonly property alias scan: scan

    signal answered(bool result, string notice)

    onVisibleChanged: OpenDialogs.track(sheet, visible)
    Component.onDestruction: {
        OpenDialogs.track(sheet, false)
        scan.close()
    }
    onOpened: keys.forceActiveFocus()
    onClosed: {
        scan.close()
        sheet.answered(sheet.result, sheet.notice)
    }

    objectName: "cardSheet"
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 32
    topPadding: 40
    width: parent ? parent.width : 820
    height: parent ? Math.min(implicitHeight, parent.height * 0.9) : implicitHeight
    x: 0
    y: parent ? parent.height - height : 0

    Overlay.modal: Rectangle {
        color: AppTheme.scrim
    }

    background: Rectangle {
        color: AppPalette.kioskCream
        radius: 28
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }
    }

    ScanSheetState {
        id: scan
        Component.onCompleted: open(sheet.kioskState)
        onAccepted: (kind, notice) => {
            sheet.result = true
            sheet.notice = notice
            sheet.close()
        }
        onFocusAgain: keys.forceActiveFocus()
    }

    contentItem: Item {
        id: keys
        implicitHeight: body.implicitHeight
        focus: true
        Keys.onPressed: event => {
            if (event.isAutoRepeat)
                return
            const enter = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
            if (enter || event.text.length > 0) {
                scan.key(event.text, enter)
                event.accepted = true
            }
        }

        Column {
            id: body
            width: parent.width
            spacing: 18

            KioskSymbol {
                anchors.horizontalCenter: parent.horizontalCenter
                name: scan.loyaltyCardOn ? "loyalty" : "qr"
                size: 56
                colour: AppPalette.kioskDarkGold
            }
            KioskHeading {
                objectName: "cardSheetHeading"
                anchors.horizontalCenter: parent.horizontalCenter
                centred: true
                size: 30
                maxWidth: body.width
                text: scan.heading
            }
            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: scan.line
                color: AppPalette.gray700
                font.pixelSize: 18
            }
            Label {
                objectName: "cardSheetMessage"
                visible: scan.message !== ""
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: scan.message
                color: AppTheme.readable(AppPalette.red700, AppPalette.kioskCream)
                font.pixelSize: 18
                font.weight: Font.Bold
            }
            BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: scan.busy
                running: scan.busy
            }
            Rectangle {
                objectName: "joinPanel"
                visible: scan.showJoin
                width: parent.width
                height: visible ? joinRow.implicitHeight + 32 : 0
                radius: 16
                color: AppPalette.white
                border.color: AppPalette.stone200

                Row {
                    id: joinRow
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 18

                    QrSquare {
                        id: joinCode
                        text: scan.showJoin ? scan.joinUrl : ""
                    }
                    Column {
                        width: joinRow.width - joinCode.width - joinRow.spacing
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        Label {
                            width: parent.width
                            wrapMode: Text.WordWrap
                            text: "No " + scan.cardName + " yet?"
                            color: AppPalette.nearBlack
                            font.pixelSize: 20
                            font.weight: Font.Black
                        }
                        Label {
                            width: parent.width
                            wrapMode: Text.WordWrap
                            text: "Scan this with your phone to add it to your Wallet. Every order over £5 earns a stamp."
                            color: AppPalette.gray700
                            font.pixelSize: 16
                        }
                    }
                }
            }
            KioskButton {
                objectName: "cardSheetCarryOn"
                anchors.horizontalCenter: parent.horizontalCenter
                outlined: true
                upper: false
                colour: AppPalette.kioskDarkGold
                text: "No thanks, carry on"
                onClicked: sheet.close()
            }
        }
    }
}
