import QtQuick
import Tavrin.Core

// One order of the narrow layout: its number in its status colour, where it came from, its money, payment state
// and tender; what it holds; and its four stages (RUNG, START, READY, and GONE, or DROPPED in red-brown when the
// hub itself marked it collected), a stage still to come tapping to move the order there. A tap opens its lines
// and "Print receipt". A status that changed in the last 12 seconds tints the card.
Rectangle {
    id: root

    property var card: ({})
    property QtObject st: null
    readonly property color tone: card.colour || AppPalette.hubBlue
    readonly property color legs: AppPalette.freeGround

    objectName: "hub.card." + (card.key || "")
    height: column.height + 2
    radius: 10
    border.color: AppPalette.faint
    border.width: 1
    color: AppPalette.white

    Rectangle {
        anchors.fill: parent
        anchors.margins: 1
        radius: 10
        color: root.tone
        opacity: root.card.tint ? 0.06 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
    }
    Rectangle {
        x: 1
        y: 1
        width: 4
        height: parent.height - 2
        color: root.tone
    }
    MouseArea {
        objectName: "hub.cardTap." + (root.card.key || "")
        anchors.fill: parent
        onClicked: if (root.st) root.st.toggleOrder(root.card.key)
    }

    Column {
        id: column
        x: 14
        width: parent.width - 24
        topPadding: 10
        spacing: 6

        Item {
            width: parent.width
            height: Math.max(top.height, money.height)
            Row {
                id: top
                spacing: 8
                width: parent.width - money.width - 8
                Text {
                    text: root.card.num || ""
                    font.pixelSize: 24
                    font.weight: Font.Black
                    color: AppTheme.readable(root.tone, AppPalette.white)
                }
                Text {
                    visible: root.card.cloud === true
                    anchors.verticalCenter: parent.verticalCenter
                    text: "☁"
                    font.pixelSize: 16
                    color: AppTheme.readable(root.tone, AppPalette.white)
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(40, top.width - 140)
                    text: root.card.placeLine || ""
                    font.pixelSize: 13
                    color: AppTheme.readable(AppPalette.hubMuted, AppPalette.white)
                    elide: Text.ElideRight
                }
            }
            Column {
                id: money
                anchors.right: parent.right
                Text {
                    anchors.right: parent.right
                    text: root.card.money || ""
                    font.pixelSize: 15
                    font.bold: true
                    color: AppTheme.readable(AppPalette.nearBlack, AppPalette.white)
                }
                Text {
                    anchors.right: parent.right
                    text: root.card.pay || ""
                    font.pixelSize: root.card.payLoud ? 12 : 11
                    font.weight: root.card.payLoud ? Font.Black : Font.Bold
                    color: AppTheme.readable(root.card.paid ? AppPalette.hubGreen : AppPalette.deepRed, AppPalette.white)
                }
                Text {
                    anchors.right: parent.right
                    visible: text !== ""
                    text: root.card.tender || ""
                    font.pixelSize: 11
                    color: AppTheme.readable(AppPalette.hubMuted, AppPalette.white)
                }
            }
        }
        Text {
            width: parent.width
            text: (root.card.open ? "▾ " : "▸ ") + (root.card.cardSummary || "")
            font.pixelSize: 14
            color: AppTheme.readable(AppPalette.nearBlack, AppPalette.white)
            elide: Text.ElideRight
        }
        Rectangle {
            width: parent.width
            height: 64
            radius: 6
            color: root.legs
            Row {
                anchors.fill: parent
                Repeater {
                    model: root.card.stages || []
                    delegate: Item {
                        required property var modelData
                        width: parent.width / 4
                        height: 64
                        Column {
                            anchors.centerIn: parent
                            width: parent.width - 8
                            Text {
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                text: modelData.label
                                font.pixelSize: 11
                                font.weight: Font.Black
                                font.letterSpacing: 1
                                color: AppTheme.readable(modelData.alarm && modelData.reached ? AppPalette.hubBrown : AppPalette.hubGrey, root.legs)
                            }
                            Text {
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                text: modelData.reached ? modelData.cardTime : modelData.cardTap ? "·" : "—"
                                font.pixelSize: modelData.cardTap && !modelData.reached ? 22 : 14
                                font.bold: true
                                color: AppTheme.readable(modelData.reached ? AppPalette.nearBlack
                                                         : modelData.cardTap ? AppColors.primary : AppPalette.faint, root.legs)
                            }
                            Text {
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                text: modelData.reached && modelData.who !== "" ? modelData.who : " "
                                font.pixelSize: 11
                                color: AppTheme.readable(AppPalette.hubMuted, root.legs)
                                elide: Text.ElideRight
                            }
                        }
                        MouseArea {
                            objectName: "hub.leg." + root.card.key + "." + modelData.status
                            anchors.fill: parent
                            visible: modelData.cardTap
                            onClicked: if (root.st) root.st.advance(root.card.key, modelData.status)
                        }
                    }
                }
            }
        }
        Column {
            width: parent.width
            visible: root.card.open === true
            Rectangle {
                width: parent.width
                height: 1
                color: AppPalette.faint
            }
            HubLines {
                width: parent.width
                lines: root.card.lines || []
                note: root.card.note || ""
                allergens: root.card.allergens || ""
            }
            Item {
                width: parent.width
                height: 52
                Rectangle {
                    id: printRect
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: printLabel.implicitWidth + 24
                    height: 48
                    radius: 8
                    color: printTouch.pressed ? AppPalette.paperPressed : AppPalette.white
                    Text {
                        id: printLabel
                        anchors.centerIn: parent
                        text: "▤  Print receipt"
                        font.pixelSize: 16
                        font.bold: true
                        color: AppTheme.readable(root.card.busy ? AppPalette.hubGrey : AppColors.primary, printRect.color)
                    }
                    MouseArea {
                        id: printTouch
                        objectName: "hub.cardPrint." + (root.card.key || "")
                        anchors.fill: parent
                        enabled: !root.card.busy
                        onClicked: if (root.st) root.st.reprint(root.card.key)
                    }
                }
            }
        }
        Item { width: 1; height: 4 }
    }
}
