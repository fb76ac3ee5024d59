import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Kiosk

// The bar along the foot of the order screen. Its upper part is the basket: "Nothing chosen yet" and "Tap a picture
// to start" on cream while it is empty; else, on white, the basket sign (the target of the flights to the basket,
// `FlyToCart.cartKey`), the count of items with the total under it, and "View my order", which opens the checkout.
// Its lower part has two quiet buttons of equal width: the customer's loyalty log-in (the scan sheet) and start
// again, which asks first.
//
// What it needs of the kiosk's state (`kiosk`): `cartCount`, `cartTotal`, `currency`, `whoLabel`,
// `loyaltyCardName`; `loyaltyCardOn` is the branch's loyalty card switch. `sheets.showCardSheet()` opens the scan
// sheet; `checkout()` is told when the customer asks for the checkout and `startAgain()` once start again is
// confirmed (the order screen does both).
Rectangle {
    id: bar

    property QtObject kiosk: null
    property var sheets: null
    property bool loyaltyCardOn: false

    signal checkout()
    signal startAgain()

    readonly property alias startAgainQuestion: askAgain
    readonly property int count: kiosk && kiosk.cartCount !== undefined ? kiosk.cartCount : 0
    readonly property real total: kiosk && kiosk.cartTotal !== undefined ? kiosk.cartTotal : 0
    readonly property string currency: kiosk && kiosk.currency ? kiosk.currency : "GBP"
    readonly property string who: {
        Strings.language
        const label = kiosk && kiosk.whoLabel ? kiosk.whoLabel : ""
        if (label !== "")
            return label
        if (loyaltyCardOn && kiosk && kiosk.loyaltyCardName)
            return kiosk.loyaltyCardName
        return Strings.t("log_in")
    }

    objectName: "kioskBasketBar"
    color: AppPalette.white
    implicitHeight: basket.height + quiet.height + 1

    function confirmStartAgain() {
        askAgain.open()
    }

    Rectangle {
        width: parent.width
        height: 1
        color: AppPalette.kioskBeige
    }

    Rectangle {
        id: basket
        objectName: bar.count > 0 ? "basketFull" : "basketWaiting"
        y: 1
        width: parent.width
        height: 96
        color: bar.count > 0 ? AppPalette.white : AppPalette.kioskCream

        Column {
            visible: bar.count === 0
            anchors.centerIn: parent
            spacing: 4
            Text {
                objectName: "basketNothingChosen"
                anchors.horizontalCenter: parent.horizontalCenter
                text: (Strings.language && Strings.t("nothing_chosen")).toUpperCase()
                font.pixelSize: 20
                font.weight: Font.Black
                color: AppPalette.nearBlack
            }
            Text {
                objectName: "basketTapAPicture"
                anchors.horizontalCenter: parent.horizontalCenter
                text: (Strings.language && Strings.t("tap_a_picture")).toUpperCase()
                font.pixelSize: 14
                font.bold: true
                color: AppTheme.readable(AppPalette.kioskDarkGold, AppPalette.kioskCream)
            }
        }

        Item {
            visible: bar.count > 0
            anchors.fill: parent
            anchors.leftMargin: 20
            anchors.rightMargin: 20

            Rectangle {
                id: basketSign
                objectName: "basketSign"
                anchors.verticalCenter: parent.verticalCenter
                width: 62
                height: 62
                radius: 14
                color: AppPalette.kioskCream
                border.color: AppPalette.kioskBeige
                KioskSymbol {
                    anchors.centerIn: parent
                    name: "bag"
                    size: 34
                    colour: AppPalette.kioskDarkGold
                }
                Component.onCompleted: FlyToCart.carry(FlyToCart.cartKey, basketSign)
                Component.onDestruction: FlyToCart.release(FlyToCart.cartKey, basketSign)
                onVisibleChanged: if (visible) FlyToCart.carry(FlyToCart.cartKey, basketSign)
            }

            Column {
                anchors.left: basketSign.right
                anchors.leftMargin: 16
                anchors.right: viewOrder.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    objectName: "basketCount"
                    width: parent.width
                    text: (Strings.language && (bar.count === 1 ? Strings.t("one_item")
                                                               : Strings.fill("n_items", { n: bar.count }))).toUpperCase()
                    font.pixelSize: 16
                    font.bold: true
                    color: AppPalette.gray700
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "basketTotal"
                    width: parent.width
                    text: Strings.language && Strings.price(bar.currency, bar.total)
                    font.pixelSize: 26
                    font.weight: Font.Black
                    color: AppPalette.nearBlack
                    elide: Text.ElideRight
                }
            }

            KioskButton {
                id: viewOrder
                objectName: "basketViewOrder"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                minWidth: 230
                minHeight: 62
                colour: AppColors.primary
                text: Strings.language && Strings.t("view_my_order")
                onClicked: bar.checkout()
            }
        }
    }

    Row {
        id: quiet
        anchors.top: basket.bottom
        x: 16
        width: parent.width - 32
        height: 72
        spacing: 12

        Quiet {
            objectName: "basketLoyalty"
            sign: bar.loyaltyCardOn ? "loyalty" : "person"
            text: bar.who
            onClicked: if (bar.sheets && typeof bar.sheets.showCardSheet === "function") bar.sheets.showCardSheet()
        }
        Quiet {
            objectName: "basketStartAgain"
            sign: "again"
            text: Strings.language && Strings.t("start_again")
            onClicked: bar.confirmStartAgain()
        }
    }

    // A quiet outlined button: a sign and a label in capitals on one line.
    component Quiet: Button {
        id: quietButton

        property string sign: ""

        width: (quiet.width - quiet.spacing) / 2
        height: 56
        anchors.verticalCenter: parent.verticalCenter
        focusPolicy: Qt.NoFocus
        font.pixelSize: 16
        font.bold: true

        contentItem: Row {
            spacing: 8
            leftPadding: 8
            rightPadding: 8
            KioskSymbol {
                anchors.verticalCenter: parent.verticalCenter
                name: quietButton.sign
                size: 20
                colour: AppPalette.gray700
            }
            Text {
                objectName: quietButton.objectName + ".label"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, quietButton.width - 60)
                text: quietButton.text.toUpperCase()
                font: quietButton.font
                color: AppPalette.gray700
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        background: Rectangle {
            radius: 14
            color: quietButton.down ? AppPalette.kioskCream : AppPalette.white
            border.color: AppPalette.kioskBeige
            border.width: 1.5
        }
    }

    KioskAsk {
        id: askAgain
        objectName: "startAgainAsk"
        title: Strings.language && Strings.t("start_again_q")
        message: Strings.language && Strings.t("start_again_warn")
        yesLabel: Strings.language && Strings.t("start_again")
        noLabel: Strings.language && Strings.t("keep_choosing")
        // A tap beside the question closes it too, changing nothing.
        closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
        onYes: {
            close()
            bar.startAgain()
        }
        onNo: close()
    }
}
