import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Kiosk
import Tavrin.KioskCheckout

// The last page of every kiosk order, put in place of the checkout or the pay screen: a check mark, "order placed",
// whether it is paid or to be paid at the counter, the number the customer is called by in a very large box, eat in
// or "TAKEAWAY", the total, a note when the order was kept offline, the slip on offer (or that it is printing), and
// "NEXT CUSTOMER". Its `state` (`DoneState`, found through the kiosk role app when not given) takes the slip the
// kiosk kept, prints it or the card receipt once each, and returns after 30 seconds, 12 seconds after a print, or at
// once on a tap anywhere outside the buttons: the page stack goes back to its first page, the attract screen.
//
// Its arguments: `number`, `offline`, `amount`, `currency`, `eatIn`, `paid`, `cardUnconfirmed`, `cardReceipt`.
FocusScope {
    id: page

    property QtObject kiosk: null
    property var sheets: null
    property string number: ""
    property bool offline: false
    property real amount: 0
    property string currency: "GBP"
    property bool eatIn: false
    property bool paid: false
    property bool cardUnconfirmed: false
    property var cardReceipt: []
    property QtObject state: null

    readonly property var token: ({ alive: true })
    readonly property bool canPrint: state !== null && state.canPrint
    readonly property string wording: paid ? "paid_thank_you"
                                    : cardUnconfirmed ? "card_unconfirmed_counter" : "please_pay_counter"

    objectName: "kioskDone"
    focus: true

    Component.onCompleted: {
        if (!state)
            state = KioskCheckoutPages.doneFor(page, {
                number: number, offline: offline, amount: amount, currency: currency, eatIn: eatIn, paid: paid,
                cardUnconfirmed: cardUnconfirmed, cardReceipt: cardReceipt })
    }
    Component.onDestruction: token.alive = false

    function leave() {
        const view = page.StackView.view
        if (token.alive && view)
            view.pop(null)
    }

    ScreenFocus {}

    Connections {
        target: page.state
        ignoreUnknownSignals: true
        function onLeave() { page.leave() }
    }

    Rectangle {
        anchors.fill: parent
        color: AppColors.primary
    }

    // A tap anywhere outside the buttons returns at once.
    MouseArea {
        objectName: "doneTapArea"
        anchors.fill: parent
        onClicked: {
            if (page.state)
                page.state.done()
            else
                page.leave()
        }
    }

    Column {
        id: middle
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.bottom: band.top
        anchors.topMargin: 48
        width: parent.width - 64
        spacing: 14

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 96
            height: 96
            radius: 48
            color: AppPalette.white
            KioskSymbol {
                anchors.centerIn: parent
                name: "tick"
                size: 56
                colour: AppPalette.green700
            }
        }
        Text {
            objectName: "doneTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: Strings.language && Strings.t("order_placed")
            font.pixelSize: 44
            font.weight: Font.Black
            color: AppTheme.labelOn(AppColors.primary)
        }
        Text {
            objectName: "doneWording"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: Strings.language && Strings.t(page.wording)
            font.pixelSize: 20
            color: AppTheme.labelOn(AppColors.primary)
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: Strings.language && Strings.t("your_number")
            font.pixelSize: 18
            font.weight: Font.Bold
            font.letterSpacing: 4
            color: AppTheme.labelOn(AppColors.primary)
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, Math.max(280, numberText.implicitWidth + 64))
            height: 196
            radius: 28
            color: AppPalette.white
            Text {
                id: numberText
                objectName: "doneNumber"
                property bool whole: true
                anchors.centerIn: parent
                text: page.number
                font.pixelSize: 148
                font.weight: Font.Black
                color: AppTheme.readable(AppColors.primary, AppPalette.white)
            }
        }
        Text {
            objectName: "doneDineMode"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: (page.eatIn ? (Strings.language && Strings.t("eat_in")) : "Takeaway").toUpperCase()
            font.pixelSize: 34
            font.weight: Font.Black
            color: AppTheme.labelOn(AppColors.primary)
        }
        Text {
            objectName: "doneTotal"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: Strings.language && Strings.fill("total_amount", { amount: Strings.price(page.currency, page.amount) })
            font.pixelSize: 24
            font.weight: Font.Bold
            color: AppTheme.labelOn(AppColors.primary)
        }
        Text {
            objectName: "doneOffline"
            visible: page.offline
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: Strings.language && Strings.t("saved_offline")
            font.pixelSize: 16
            color: AppTheme.labelOn(AppColors.primary)
        }
        Text {
            objectName: "donePrinting"
            visible: page.canPrint && page.state.printed
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: Strings.language && Strings.t("receipt_printing")
            font.pixelSize: 20
            font.weight: Font.Bold
            color: AppTheme.labelOn(AppColors.primary)
        }
        // The photo instead of paper, with the slip on offer.
        Rectangle {
            objectName: "_PhotoInstead"
            visible: page.canPrint && !page.state.printed
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, 620)
            height: photo.implicitHeight + 40
            radius: 20
            color: AppPalette.white
            Column {
                id: photo
                x: 20
                y: 20
                width: parent.width - 40
                spacing: 10
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: "◎  " + (Strings.language && Strings.t("photo_instead_title")) + "  ❦"
                    font.pixelSize: 22
                    font.weight: Font.Black
                    color: AppPalette.nearBlack
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: Strings.language && Strings.t("photo_instead_body")
                    font.pixelSize: 16
                    color: AppPalette.gray700
                }
                KioskButton {
                    objectName: "donePrint"
                    anchors.horizontalCenter: parent.horizontalCenter
                    outlined: true
                    backdrop: AppPalette.white
                    colour: AppColors.primary
                    upper: false
                    enabled: page.state !== null && !page.state.busy
                    text: "▤  " + (Strings.language && Strings.t(page.state && page.state.busy ? "printing"
                                                                                               : "print_receipt_anyway"))
                    onClicked: page.state.printSlip()
                }
            }
        }
        KioskButton {
            objectName: "donePrintCard"
            visible: page.state !== null && page.state.showCardButton
            anchors.horizontalCenter: parent.horizontalCenter
            outlined: true
            backdrop: AppColors.primary
            colour: AppPalette.white
            upper: false
            enabled: page.state !== null && !page.state.busy
            text: "▭  " + (Strings.language && Strings.t("print_card_receipt"))
            onClicked: page.state.printCard()
        }
    }

    // Next customer.
    Rectangle {
        id: band
        anchors.bottom: parent.bottom
        width: parent.width
        height: 132
        color: AppPalette.white
        Column {
            anchors.centerIn: parent
            spacing: 6
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "NEXT CUSTOMER"
                font.pixelSize: 34
                font.weight: Font.Black
                color: AppPalette.nearBlack
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: Strings.language && Strings.t("tap_new_order")
                font.pixelSize: 18
                color: AppPalette.gray700
            }
        }
    }
}
