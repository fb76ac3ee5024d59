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
    readonly property var v: checkout.view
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

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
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
            color: "#0B1220"
            Text {
                x: 12
                y: 8
                text: "PAYMENTS RECEIVED"
                color: "#CBD5E1"
                font.pixelSize: 12
                font.weight: Font.Bold
                font.letterSpacing: 1
            }
            Text {
                x: 12
                y: 40
                visible: (pad.v.received || []).length === 0
                text: "Nothing taken yet"
                color: "#CBD5E1"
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
                    color: "#1E293B"
                    Column {
                        anchors.centerIn: parent
                        Text {
                            id: label
                            text: modelData.label
                            color: modelData.here ? "#E2E8F0" : "#AAB4C3"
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
                elide: Text.ElideLeft
            }
            Rectangle {
                objectName: "padBox"
                Layout.preferredWidth: 140
                Layout.fillHeight: true
                radius: 10
                color: pad.box.change ? "#15803D" : AppColors.primary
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

        // The keys.
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: pad.fill
            Layout.preferredHeight: pad.fill ? -1 : 308
            spacing: 8

            GridLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 3
                columns: 3
                rowSpacing: 8
                columnSpacing: 8
                Repeater {
                    model: ["7", "8", "9", "4", "5", "6", "1", "2", "3", "0", "00", "."]
                    delegate: AppButton {
                        required property string modelData
                        objectName: "key" + modelData
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 1
                        implicitWidth: 48
                        kind: "tonal"
                        backdrop: pad.color
                        text: modelData
                        font.pixelSize: 24
                        onClicked: pad.checkout.press(modelData)
                    }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                spacing: 8
                RowLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredHeight: 2
                    spacing: 8
                    AppButton {
                        objectName: "keyBack"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        implicitWidth: 48
                        kind: "tonal"
                        backdrop: pad.color
                        text: "←"
                        onClicked: pad.checkout.press("<")
                        onPressAndHold: pad.checkout.longBack()
                    }
                    AppButton {
                        objectName: "keyTip"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        implicitWidth: 48
                        kind: pad.v.tipOn === true ? "filled" : "tonal"
                        colour: "#7C3AED"
                        backdrop: pad.color
                        text: "TIP"
                        onClicked: pad.checkout.tipKey()
                    }
                }
                AppButton {
                    objectName: "keyCash"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredHeight: 3
                    implicitWidth: 48
                    colour: "#15803D"
                    text: "CASH"
                    onClicked: pad.checkout.cashKey()
                }
                AppButton {
                    objectName: "keyCard"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredHeight: 3
                    implicitWidth: 48
                    colour: "#1D4ED8"
                    text: "CARD"
                    onClicked: pad.checkout.cardKey()
                }
            }
        }
    }
}
