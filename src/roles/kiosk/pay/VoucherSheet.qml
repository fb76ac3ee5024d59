import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Kiosk
import Tavrin.KioskPay

// The voucher sheet: the code from a receipt held under the scanner or typed on the kiosk's keyboard
// (`VoucherSheetState`: what was received, the code read from it, the check it runs). A partner pass or a loyalty
// card scanned into it is applied as such. "Cancel", a tap beside it or a swipe down close it with false; an
// accepted voucher closes it with true; an accepted pass or card with false and its green notice, which
// `answered(result, notice)` hands on. A refused pass's reason is told by `partnerRefused(error)`. Enter and the
// done key are not held back while a check runs. `kioskState` is the kiosk's state.
Popup {
    id: sheet

    // In the kiosk frame's popup layer: lowered and scaled with the pages.
    KioskGlass.fitted: true

    property QtObject kioskState: null
    property bool result: false
    property string notice: ""
    readonly property alias voucher: voucher

    signal answered(bool result, string notice)
    signal partnerRefused(string error)

    onVisibleChanged: OpenDialogs.track(sheet, visible)
    Component.onDestruction: {
        OpenDialogs.track(sheet, false)
        voucher.close()
    }
    onOpened: keys.forceActiveFocus()
    onClosed: {
        voucher.close()
        sheet.answered(sheet.result, sheet.notice)
    }

    objectName: "voucherSheet"
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 28
    topPadding: 36
    width: parent ? parent.width : 820
    height: parent ? Math.min(implicitHeight, parent.height * 0.95) : implicitHeight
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

    VoucherSheetState {
        id: voucher
        Component.onCompleted: open(sheet.kioskState)
        onCloseWith: (result, notice) => {
            sheet.result = result
            sheet.notice = notice
            sheet.close()
        }
        onPartnerRefused: error => sheet.partnerRefused(error)
    }

    contentItem: Item {
        id: keys
        implicitHeight: body.implicitHeight
        focus: true
        Keys.onPressed: event => {
            if (event.isAutoRepeat)
                return
            const enter = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
            const back = event.key === Qt.Key_Backspace
            if (enter || back || event.text.length > 0) {
                voucher.key(event.text, enter, back)
                event.accepted = true
            }
        }

        Column {
            id: body
            width: parent.width
            spacing: 14

            KioskSymbol {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "qr"
                size: 48
                colour: AppPalette.kioskDarkGold
            }
            KioskHeading {
                anchors.horizontalCenter: parent.horizontalCenter
                centred: true
                size: 30
                text: "Voucher code"
            }
            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Hold the receipt under the scanner"
                color: AppPalette.gray700
                font.pixelSize: 18
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12
                Rectangle { width: 120; height: 1; color: AppPalette.stone300; anchors.verticalCenter: parent.verticalCenter }
                Label { text: "or type it"; color: AppPalette.gray700; font.pixelSize: 16 }
                Rectangle { width: 120; height: 1; color: AppPalette.stone300; anchors.verticalCenter: parent.verticalCenter }
            }
            Rectangle {
                width: parent.width
                height: 84
                radius: 14
                color: AppPalette.white
                border.color: AppPalette.stone300
                Label {
                    objectName: "voucherCode"
                    property bool whole: true
                    anchors.centerIn: parent
                    text: voucher.clean === "" ? "– – – –  – – – –" : voucher.shown
                    color: voucher.clean === "" ? AppPalette.gray600 : AppPalette.nearBlack
                    font.pixelSize: 38
                    font.weight: Font.Black
                    font.letterSpacing: 6
                }
            }
            Label {
                objectName: "voucherLoyaltyError"
                visible: voucher.loyaltyError !== ""
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: voucher.loyaltyError
                color: AppTheme.readable(AppPalette.red700, AppPalette.kioskCream)
                font.pixelSize: 18
            }
            Label {
                objectName: "voucherError"
                visible: voucher.voucherError !== ""
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: voucher.voucherError
                color: AppTheme.readable(AppPalette.red700, AppPalette.kioskCream)
                font.pixelSize: 18
            }
            Row {
                width: parent.width
                spacing: 12
                KioskButton {
                    objectName: "voucherCancel"
                    width: (parent.width - 12) / 2
                    minWidth: 0
                    outlined: true
                    upper: false
                    colour: AppPalette.kioskDarkGold
                    text: "Cancel"
                    onClicked: sheet.close()
                }
                KioskButton {
                    objectName: "voucherApply"
                    width: (parent.width - 12) / 2
                    minWidth: 0
                    upper: false
                    colour: AppColors.accent
                    enabled: voucher.canApply
                    text: voucher.voucherBusy ? "" : "Apply"
                    onClicked: voucher.submit()
                    BusyIndicator {
                        anchors.centerIn: parent
                        width: 32
                        height: 32
                        visible: voucher.voucherBusy
                        running: visible
                    }
                }
            }
            KioskKeyboard {
                objectName: "voucherKeyboard"
                width: parent.width
                digits: true
                capitals: true
                noSpace: true
                onKey: text => voucher.type(text)
                onBackspace: voucher.backspace()
                onClear: voucher.clear()
                onDone: voucher.submit()
            }
        }
    }
}
