import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Kiosk
import Tavrin.KioskPay

// The kiosk's pay screen: the card payment at the shop's terminal before the kitchen gets the order. The checkout
// has held the basket on disk and replaced itself by this screen (the order screen stays below). Its state
// (`PayScreenState`) starts the sale for the amount due, watches it once a second and finishes it; this page shows,
// centred and at most 620 wide: the card sign, the heading, the discount line (a pass, a voucher, or "Voucher code"
// opening the voucher sheet), the amount due, the progress circle or try again and back, the status line and the
// trouble line. When the sale is done it replaces itself by the done page with the done screen's arguments
// (`donePage` when given, else the kiosk's done screen by its address, else back to the first page); back and a
// cancelled sale return to the order screen, the limit to the first page.
//
// Given: the order id, number, name and amount, `sheets` (the kiosk's sheets), and the kiosk's state and slips
// (`kioskState`, `slips`), which it finds itself through the first item above it whose `app` offers them when they
// are not given; the intervals are properties tests shorten.
FocusScope {
    id: screen

    property QtObject kiosk: null
    property QtObject kioskState: null
    property QtObject slips: null
    property var sheets: null
    property string orderId: ""
    property string number: ""
    property string name: ""
    property real amount: 0
    property Component donePage: null
    property int pollMs: 1000
    property int limitMs: 240000
    property int cancelledReturnMs: 3000
    property int stampWaitMs: 7000
    readonly property alias pay: pay
    readonly property var token: ({ alive: true })

    objectName: "payScreen"
    focus: true

    readonly property url doneAddress: "qrc:/Tavrin/KioskCheckout/DoneScreen.qml"

    function finish(args) {
        const view = screen.StackView.view
        if (!view)
            return
        args.kiosk = screen.kiosk
        args.sheets = screen.sheets
        if (donePage)
            view.replace(screen, donePage, args)
        else if (PayTexts.hasPage(doneAddress))
            view.replace(screen, doneAddress, args)
        else
            view.pop(null)
    }
    // The role app above this page, which offers the kiosk's state and slips.
    function appAbove() {
        for (let p = screen.parent; p; p = p.parent) {
            if (p.app && p.app.kioskState)
                return p.app
        }
        return null
    }
    function begin() {
        if (pay.open_)
            return
        if (!kioskState) {
            const app = appAbove()
            if (app) {
                kioskState = app.kioskState
                if (!slips)
                    slips = app.kioskSlips
            }
        }
        if (kioskState) {
            pay.open_ = true
            pay.open(kioskState, slips, orderId, number, name, amount)
        }
    }
    function toOrder() {
        const view = screen.StackView.view
        if (view && view.currentItem === screen)
            view.pop()
    }
    function toFirst() {
        const view = screen.StackView.view
        if (view)
            view.pop(null)
    }
    function openVoucher() {
        if (!sheets || typeof sheets.showVoucherSheet !== "function")
            return
        const token = screen.token
        Promise.resolve(sheets.showVoucherSheet()).then(function(accepted) {
            if (token.alive && accepted === true)
                sheets.showVoucherAccepted(pay.voucherOff)
        }, function() {})
    }

    PayScreenState {
        id: pay
        pollMs: screen.pollMs
        limitMs: screen.limitMs
        cancelledReturnMs: screen.cancelledReturnMs
        stampWaitMs: screen.stampWaitMs
        onFinished: args => screen.finish(args)
        onLeave: screen.toOrder()
        onToFirstPage: screen.toFirst()
        property bool open_: false
    }

    Component.onCompleted: begin()
    StackView.onActivating: begin()
    Component.onDestruction: {
        token.alive = false
        pay.close()
    }
    StackView.onActivated: screen.forceActiveFocus()
    Keys.onEscapePressed: pay.back()
    Keys.onBackPressed: pay.back()

    Rectangle {
        anchors.fill: parent
        color: AppPalette.kioskCream
    }

    Column {
        id: body
        width: Math.min(620, screen.width - 64)
        anchors.centerIn: parent
        spacing: 22

        KioskSymbol {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "card"
            size: 96
            colour: AppTheme.readable(AppColors.primary, AppPalette.kioskCream)
        }
        KioskHeading {
            anchors.horizontalCenter: parent.horizontalCenter
            centred: true
            size: 40
            maxWidth: body.width
            text: Strings.language && Strings.t("pay_at_card_machine")
        }
        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: Strings.language && Strings.t("pay_present_to_pay")
            color: AppPalette.gray700
            font.pixelSize: 20
        }
        Label {
            objectName: "payDiscount"
            visible: pay.discountKind === "partner" || pay.discountKind === "voucher"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: pay.discountKind === "partner"
                  ? "★ " + pay.discountName + " — " + Strings.price(pay.currency, pay.discountOff) + " off"
                  : "✓ Voucher " + pay.discountName + " — " + Strings.price(pay.currency, pay.discountOff) + " off"
            color: AppTheme.readable(AppPalette.green700, AppPalette.kioskCream)
            font.pixelSize: 18
            font.weight: Font.Bold
        }
        KioskButton {
            objectName: "payVoucherButton"
            visible: pay.discountKind === "button"
            anchors.horizontalCenter: parent.horizontalCenter
            outlined: true
            upper: false
            colour: AppPalette.kioskDarkGold
            text: "▦  Voucher code"
            onClicked: screen.openVoucher()
        }
        Label {
            objectName: "payAmount"
            property bool whole: true
            anchors.horizontalCenter: parent.horizontalCenter
            text: Strings.language && Strings.price(pay.currency, pay.due)
            color: AppPalette.nearBlack
            font.pixelSize: 64
            font.weight: Font.Black
        }
        BusyIndicator {
            objectName: "payProgress"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: pay.messageKey === ""
            running: visible
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: pay.messageKey !== "" && !pay.done
            spacing: 16
            KioskButton {
                objectName: "payTryAgain"
                visible: pay.canTryAgain
                text: Strings.language && Strings.t("try_again")
                onClicked: pay.tryAgain()
            }
            KioskButton {
                objectName: "payBack"
                outlined: true
                colour: AppPalette.kioskDarkGold
                text: Strings.language && Strings.t("back")
                onClicked: pay.back()
            }
        }
        Label {
            objectName: "payStatus"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: Strings.language && Strings.t(pay.statusKey)
            color: pay.messageKey !== "" ? AppTheme.readable(AppPalette.amber700, AppPalette.kioskCream)
                                         : AppPalette.gray700
            font.pixelSize: 20
            font.weight: Font.Bold
        }
    }

    Label {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 40
        width: Math.min(620, screen.width - 64)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: Strings.language && Strings.t("pay_trouble")
        color: AppPalette.gray600
        font.pixelSize: 16
    }
}
