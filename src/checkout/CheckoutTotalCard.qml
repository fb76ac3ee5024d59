import QtQuick
import QtQuick.Layouts
import Tavrin.Core

// The dark card with the bill's totals and, while there is no discount, the discount button.
Rectangle {
    id: card

    required property QtObject checkout
    readonly property var v: checkout ? checkout.view : ({})

    implicitHeight: rows.implicitHeight + 32
    radius: 14
    color: AppPalette.checkoutNight
    border.width: 1
    border.color: AppTheme.darkLine

    component Row2: RowLayout {
        property string label: ""
        property string value: ""
        property color valueColour: "white"
        property int valueSize: 16
        property bool struck: false
        width: parent.width
        Text {
            Layout.fillWidth: true
            text: parent.label
            color: AppPalette.slate300
            font.pixelSize: 15
            elide: Text.ElideRight
        }
        Text {
            text: parent.value
            color: parent.valueColour
            font.pixelSize: parent.valueSize
            font.weight: Font.Bold
            font.strikeout: parent.struck
        }
    }

    Column {
        id: rows
        x: 16
        y: 16
        width: card.width - 32
        spacing: 8

        Row2 { label: card.v.subtotalLabel || ""; value: card.v.subtotal || "" }
        AppButton {
            objectName: "totalDiscount"
            visible: card.v.discountOn !== true
            kind: "text"
            text: "% Discount"
            backdrop: card.color
            onClicked: card.checkout.applyDiscount()
        }
        Row2 { visible: card.v.extrasOn === true; label: "Extras"; value: card.v.extrasText || "" }
        Row2 {
            visible: card.v.discountOn === true
            label: card.v.discountLabel || ""
            value: card.v.discountText || ""
        }
        Row2 { visible: card.v.serviceApplies === true; label: card.v.serviceLabel || ""; value: card.v.serviceText || "" }
        Rectangle { width: parent.width; height: 1; color: AppPalette.slate700 }
        Row2 { visible: card.v.paidSoFar === true; label: "Grand Total"; value: card.v.grandText || ""; struck: true }
        Row2 {
            visible: card.v.paidSoFar === true
            label: "Paid so far"
            value: card.v.paidText || ""
            valueColour: AppPalette.green400
        }
        Row2 {
            visible: card.v.paidSoFar === true
            label: "Remaining due"
            value: card.v.remainingText || ""
            valueColour: AppPalette.yellow400
            valueSize: 26
        }
        Row2 { visible: card.v.paidSoFar !== true; label: "Total"; value: card.v.grandText || ""; valueSize: 26 }
    }
}
