import QtQuick
import Tavrin.Core

// One payment of the hub's book: its time, label and amount (red and heavy once money went back, with how much),
// how it was paid with the card, staff and device, and its receipts; then "Print" and its refund, or "FREE",
// "REFUNDED" or the device that refunds a card-reader payment. A tap opens its detail (`open(id)`).
Rectangle {
    id: root

    property var payment: ({})
    property QtObject payments: null

    signal open(string id)

    objectName: "hub.payment." + (payment.id || "")
    height: 72
    color: AppPalette.white

    MouseArea {
        objectName: "hub.paymentTap." + (root.payment.id || "")
        anchors.fill: parent
        onClicked: root.open(root.payment.id)
    }
    Column {
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - 14 - actions.width - 16
        Text {
            width: parent.width
            text: root.payment.title || ""
            font.pixelSize: 15
            font.weight: root.payment.refunded ? Font.Black : Font.Bold
            color: AppTheme.readable(root.payment.refunded ? AppPalette.deepRed : AppPalette.nearBlack, root.color)
            elide: Text.ElideRight
        }
        Row {
            width: parent.width
            Text {
                id: sub
                width: Math.min(implicitWidth, parent.width - receipt.implicitWidth)
                text: root.payment.subtitle || ""
                font.pixelSize: 13
                color: AppTheme.readable(AppPalette.hubMuted, root.color)
                elide: Text.ElideRight
            }
            Text {
                id: receipt
                text: "  ·  " + (root.payment.receipt || "")
                font.pixelSize: 13
                color: AppTheme.readable(root.payment.receiptPrinted ? AppPalette.green700 : AppPalette.amber700, root.color)
            }
        }
    }
    Row {
        id: actions
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        AppButton {
            objectName: "hub.paymentPrint." + (root.payment.id || "")
            kind: "text"
            backdrop: root.color
            enabled: root.payment.printEnabled === true
            text: root.payment.printing ? "…" : "▤ Print"
            onClicked: root.payments.print(root.payment.id)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.payment.action === "free" || root.payment.action === "refunded" || root.payment.action === "elsewhere"
            text: root.payment.actionText || ""
            font.pixelSize: 14
            font.bold: root.payment.action !== "elsewhere"
            color: AppTheme.readable(root.payment.action === "free" ? AppPalette.green800
                                     : root.payment.action === "refunded" ? AppPalette.deepRed : AppPalette.hubMuted, root.color)
        }
        AppButton {
            objectName: "hub.paymentRefund." + (root.payment.id || "")
            visible: root.payment.action === "refund"
            kind: "tonal"
            enabled: root.payment.refundEnabled === true
            text: root.payment.actionText || "Refund"
            onClicked: root.payments.refund(root.payment.id)
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: AppPalette.slate200
    }
}
