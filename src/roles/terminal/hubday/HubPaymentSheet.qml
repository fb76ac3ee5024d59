import QtQuick
import QtQuick.Controls
import Tavrin.Core

// A payment's detail, from the bottom of the screen: its label and time, its amount with a badge (PAID, REFUNDED
// with how much, or FREE — LOYALTY REWARD), how it was paid and by whom, its references and receipts, the items of
// the orders it paid, and "Print Receipt" and, for a card-machine payment nothing was refunded from, "Refund Card".
AppSheet {
    id: sheet
    objectName: "hub.paymentSheet"

    property QtObject payments: null
    property var d: ({})

    function show(id) {
        if (!payments)
            return
        d = payments.detail(id)
        if (d.id === undefined)
            return
        open()
    }

    contentItem: Flickable {
        implicitHeight: column.implicitHeight
        contentHeight: column.implicitHeight
        contentWidth: width
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: parent.width
            spacing: 12

            Item {
                width: parent.width
                height: Math.max(left.height, right.height)
                Column {
                    id: left
                    width: parent.width - right.width - 12
                    Text {
                        objectName: "hub.paymentSheet.title"
                        width: parent.width
                        text: sheet.d.title || ""
                        font.pixelSize: 20
                        font.bold: true
                        color: AppTheme.darkText
                        wrapMode: Text.WordWrap
                    }
                    Text {
                        visible: (sheet.d.when || "") !== ""
                        text: sheet.d.when || ""
                        font.pixelSize: 14
                        color: AppTheme.darkTextMuted
                    }
                }
                Column {
                    id: right
                    anchors.right: parent.right
                    spacing: 4
                    Text {
                        anchors.right: parent.right
                        text: sheet.d.amount || ""
                        font.pixelSize: 26
                        font.bold: true
                        color: AppTheme.darkText
                    }
                    Rectangle {
                        anchors.right: parent.right
                        width: badge.implicitWidth + 16
                        height: badge.implicitHeight + 8
                        radius: 6
                        color: sheet.d.badgeRed ? AppPalette.red100 : AppPalette.green100
                        Text {
                            id: badge
                            objectName: "hub.paymentSheet.badge"
                            anchors.centerIn: parent
                            text: sheet.d.badge || ""
                            font.pixelSize: 13
                            font.bold: true
                            color: AppTheme.readable(sheet.d.badgeRed ? AppPalette.red800 : AppPalette.green800, parent.color)
                        }
                    }
                }
            }
            Rectangle {
                width: parent.width
                height: 1
                color: AppTheme.darkLine
            }
            Repeater {
                model: sheet.d.rows || []
                delegate: Row {
                    required property var modelData
                    width: column.width
                    Text {
                        width: 170
                        text: modelData.label
                        font.pixelSize: 14
                        color: AppTheme.darkTextMuted
                    }
                    Text {
                        width: column.width - 170
                        text: modelData.value
                        font.pixelSize: 14
                        font.bold: true
                        color: AppTheme.darkText
                        wrapMode: Text.WrapAnywhere
                    }
                }
            }
            Text {
                visible: (sheet.d.orders || []).length > 0
                text: "Items in Order"
                font.pixelSize: 15
                font.bold: true
                color: AppTheme.darkText
            }
            Rectangle {
                visible: (sheet.d.orders || []).length > 0
                width: parent.width
                height: items.height + 16
                radius: 8
                color: AppPalette.slate50
                border.color: AppPalette.slate200
                Column {
                    id: items
                    x: 10
                    y: 8
                    width: parent.width - 20
                    spacing: 4
                    Repeater {
                        model: sheet.d.orders || []
                        delegate: Column {
                            required property var modelData
                            width: items.width
                            Text {
                                width: parent.width
                                text: modelData.title
                                font.pixelSize: 14
                                font.bold: true
                                color: AppTheme.readable(AppPalette.nearBlack, AppPalette.slate50)
                                elide: Text.ElideRight
                            }
                            Repeater {
                                model: modelData.items
                                delegate: Item {
                                    required property var modelData
                                    width: items.width
                                    height: 22
                                    Text {
                                        text: modelData.text
                                        font.pixelSize: 14
                                        color: AppTheme.readable(AppPalette.nearBlack, AppPalette.slate50)
                                    }
                                    Text {
                                        anchors.right: parent.right
                                        text: modelData.money
                                        font.pixelSize: 14
                                        color: AppTheme.readable(AppPalette.nearBlack, AppPalette.slate50)
                                    }
                                }
                            }
                            Text {
                                visible: modelData.note !== ""
                                width: parent.width
                                text: modelData.note
                                font.pixelSize: 13
                                font.italic: true
                                color: AppTheme.readable(AppPalette.slate500, AppPalette.slate50)
                                wrapMode: Text.WordWrap
                            }
                        }
                    }
                }
            }
            Flow {
                width: parent.width
                spacing: 12
                layoutDirection: Qt.RightToLeft
                AppButton {
                    objectName: "hub.paymentSheet.refund"
                    visible: sheet.d.refundCard === true
                    colour: AppPalette.red600
                    backdrop: AppTheme.darkSurface
                    text: "↺  Refund Card"
                    onClicked: {
                        const id = sheet.d.id
                        sheet.answer(true)
                        if (sheet.payments)
                            sheet.payments.refund(id)
                    }
                }
                AppButton {
                    objectName: "hub.paymentSheet.print"
                    kind: "tonal"
                    backdrop: AppTheme.darkSurface
                    text: "▤  Print Receipt"
                    onClicked: {
                        const id = sheet.d.id
                        sheet.answer(true)
                        if (sheet.payments)
                            sheet.payments.print(id)
                    }
                }
            }
        }
    }
}
