import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrin.Core

// The checkout's own number pad: the service and discount buttons, the strip of payments received, the typed
// amount with what to take (or the change), and the keys: digits, back, TIP, CASH and CARD. With `fill` the keys
// take the rest of the panel; otherwise they sit in a block 308 high.
Rectangle {
    id: pad

    required property QtObject checkout
    property bool fill: false
    readonly property var v: checkout ? checkout.view : ({})
    readonly property var svc: v.serviceButton || ({ shown: false })
    readonly property var box: v.box || ({ text: "", label: "", change: false })

    implicitHeight: column.implicitHeight + 24
    radius: 14
    color: AppTheme.darkSurface
    border.width: 1
    border.color: AppTheme.darkLine

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        // Side by side where their labels fit, else one under another.
        GridLayout {
            Layout.fillWidth: true
            columns: pad.width >= 420 ? 3 : 1
            columnSpacing: 8
            rowSpacing: 8
            AppButton {
                objectName: "serviceButton"
                visible: pad.svc.shown === true
                Layout.fillWidth: true
                kind: pad.svc.filled ? "filled" : "tonal"
                backdrop: pad.color
                text: pad.svc.label || ""
                font.strikeout: pad.svc.struck === true
                onClicked: pad.checkout.toggleService()
            }
            AppButton {
                objectName: "discountButton"
                Layout.fillWidth: true
                kind: pad.v.discountOn === true ? "filled" : "tonal"
                backdrop: pad.color
                text: pad.v.discountOn === true ? pad.v.discountButton : "Discount"
                onClicked: pad.checkout.applyDiscount()
            }
            AppButton {
                objectName: "clearDiscount"
                visible: pad.v.discountOn === true
                kind: "text"
                backdrop: pad.color
                text: "✕"
                onClicked: pad.checkout.clearDiscount()
            }
        }

        // Payments received so far.
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 92
            radius: 10
            color: AppPalette.checkoutNight
            Text {
                x: 12
                y: 8
                text: "PAYMENTS RECEIVED"
                color: AppPalette.slate300
                font.pixelSize: 12
                font.weight: Font.Bold
                font.letterSpacing: 1
            }
            Text {
                x: 12
                y: 40
                visible: (pad.v.received || []).length === 0
                text: "Nothing taken yet"
                color: AppPalette.slate300
                font.pixelSize: 14
            }
            ListView {
                x: 12
                y: 30
                width: parent.width - 24
                height: 54
                orientation: ListView.Horizontal
                spacing: 8
                clip: true
                model: pad.v.received || []
                delegate: Rectangle {
                    required property var modelData
                    width: Math.max(label.implicitWidth, amount.implicitWidth) + 20
                    height: 50
                    radius: 8
                    color: AppPalette.slate800
                    Column {
                        anchors.centerIn: parent
                        Text {
                            id: label
                            text: modelData.label
                            color: modelData.here ? AppPalette.slate200 : AppPalette.padMuted
                            font.pixelSize: 12
                        }
                        Text {
                            id: amount
                            text: modelData.amount
                            color: "white"
                            font.pixelSize: 15
                            font.weight: Font.Bold
                        }
                    }
                }
            }
        }

        // The typed amount and what to take.
        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 64
            spacing: 10
            Text {
                objectName: "padAmount"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                text: pad.v.padText || "0.00"
                color: pad.v.padEmpty === true ? AppTheme.darkTextMuted : AppTheme.darkText
                font.pixelSize: 34
                font.weight: Font.ExtraBold
                // The typed amount is shown whole, in smaller type where it is long.
                property bool whole: true
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 14
                elide: Text.ElideLeft
            }
            Rectangle {
                objectName: "padBox"
                Layout.preferredWidth: 140
                Layout.fillHeight: true
                radius: 10
                color: pad.box.change ? AppPalette.green700 : AppColors.primary
                Column {
                    anchors.centerIn: parent
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: pad.box.label !== ""
                        text: pad.box.label
                        color: AppTheme.labelOn(parent.parent.color)
                        font.pixelSize: 11
                        font.weight: Font.Bold
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: pad.box.text
                        color: AppTheme.labelOn(parent.parent.color)
                        font.pixelSize: 20
                        font.weight: Font.ExtraBold
                    }
                }
            }
        }

        // The keys: the digit grid in three quarters of the width; back and TIP, CASH and CARD in the last quarter
        // (back and TIP side by side over 2 parts of its height, CASH and CARD 3 parts each; stacked in four equal
        // rows where the quarter is too narrow for two keys of 48 px).
        Item {
            id: keys
            Layout.fillWidth: true
            Layout.fillHeight: pad.fill
            Layout.preferredHeight: pad.fill ? -1 : 308
            Layout.minimumWidth: 222
            Layout.minimumHeight: 4 * 48 + 3 * gap

            readonly property real gap: 8
            readonly property real gridW: Math.floor((width - gap) * 0.75)
            readonly property real keyW: (gridW - 2 * gap) / 3
            readonly property real keyH: (height - 3 * gap) / 4
            readonly property real sideX: gridW + gap
            readonly property real sideW: width - sideX
            readonly property bool sideBySide: sideW >= 2 * 48 + gap
            readonly property real part: (height - 2 * gap) / 8

            Repeater {
                model: ["7", "8", "9", "4", "5", "6", "1", "2", "3", "0", "00", "."]
                delegate: AppButton {
                    required property int index
                    required property string modelData
                    objectName: "key" + modelData
                    x: (index % 3) * (keys.keyW + keys.gap)
                    y: Math.floor(index / 3) * (keys.keyH + keys.gap)
                    width: keys.keyW
                    height: keys.keyH
                    implicitWidth: 48
                    kind: "tonal"
                    backdrop: pad.color
                    text: modelData
                    font.pixelSize: 24
                    onClicked: pad.checkout.press(modelData)
                }
            }
            AppButton {
                objectName: "keyBack"
                x: keys.sideX
                y: 0
                width: keys.sideBySide ? (keys.sideW - keys.gap) / 2 : keys.sideW
                height: keys.sideBySide ? 2 * keys.part : keys.keyH
                implicitWidth: 48
                kind: "tonal"
                backdrop: pad.color
                text: "←"
                onClicked: pad.checkout.press("<")
                onPressAndHold: pad.checkout.longBack()
            }
            AppButton {
                objectName: "keyTip"
                x: keys.sideBySide ? keys.sideX + (keys.sideW + keys.gap) / 2 : keys.sideX
                y: keys.sideBySide ? 0 : keys.keyH + keys.gap
                width: keys.sideBySide ? (keys.sideW - keys.gap) / 2 : keys.sideW
                height: keys.sideBySide ? 2 * keys.part : keys.keyH
                implicitWidth: 48
                kind: pad.v.tipOn === true ? "filled" : "tonal"
                colour: AppPalette.violet600
                backdrop: pad.color
                text: "TIP"
                onClicked: pad.checkout.tipKey()
            }
            AppButton {
                objectName: "keyCash"
                x: keys.sideX
                y: keys.sideBySide ? 2 * keys.part + keys.gap : 2 * (keys.keyH + keys.gap)
                width: keys.sideW
                height: keys.sideBySide ? 3 * keys.part : keys.keyH
                implicitWidth: 48
                colour: AppPalette.green700
                text: "CASH"
                onClicked: pad.checkout.cashKey()
            }
            AppButton {
                objectName: "keyCard"
                x: keys.sideX
                y: keys.sideBySide ? 5 * keys.part + 2 * keys.gap : 3 * (keys.keyH + keys.gap)
                width: keys.sideW
                height: keys.sideBySide ? 3 * keys.part : keys.keyH
                implicitWidth: 48
                colour: AppPalette.blue700
                text: "CARD"
                onClicked: pad.checkout.cardKey()
            }
        }
    }
}
