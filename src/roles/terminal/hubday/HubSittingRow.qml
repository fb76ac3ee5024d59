import QtQuick
import QtQuick.Controls
import Tavrin.Core

// A sitting of two or more orders (rounds) in the List view: its first number in the sitting's colour, its table,
// how many rounds and items from which devices, and whether it is paid, with the sum. A tap opens it onto its
// rounds with their lines and "Print receipt · <sum>", one receipt for the whole sitting.
Rectangle {
    id: root

    property var row: ({})
    property QtObject st: null
    readonly property color tone: row.colour || AppPalette.hubBlue

    objectName: "hub.sitting." + (row.key || "")
    width: parent ? parent.width : 800
    height: head.height + (rounds.visible ? rounds.height : 0) + 1
    color: AppPalette.white

    Rectangle {
        width: 4
        height: head.height
        color: root.tone
    }
    MouseArea {
        objectName: "hub.sittingTap." + (root.row.key || "")
        anchors.fill: head
        onClicked: if (root.st) root.st.toggleSitting(root.row.key)
    }
    Item {
        id: head
        width: parent.width
        height: 64
        Row {
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 14
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.row.num || ""
                font.pixelSize: 20
                font.bold: true
                font.family: "DejaVu Sans Mono"
                color: AppTheme.readable(root.tone, AppPalette.white)
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.row.table || ""
                font.pixelSize: 15
                font.bold: true
                color: AppTheme.readable(AppPalette.nearBlack, AppPalette.white)
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(120, head.width - 520)
                text: (root.row.open ? "▴ " : "▾ ") + (root.row.text || "")
                font.pixelSize: 14
                color: AppTheme.readable(AppPalette.nearBlack, AppPalette.white)
                elide: Text.ElideRight
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: 96
                Text {
                    text: root.row.pay || ""
                    font.pixelSize: 13
                    font.bold: true
                    color: AppTheme.readable(root.row.payGreen ? AppPalette.green600 : AppPalette.amber700, AppPalette.white)
                }
                Text {
                    text: root.row.sum || ""
                    font.pixelSize: 13
                    color: AppTheme.readable(AppPalette.hubMuted, AppPalette.white)
                }
            }
        }
    }
    Column {
        id: rounds
        anchors.top: head.bottom
        width: parent.width
        visible: root.row.open === true
        spacing: 4
        Repeater {
            model: root.row.rounds || []
            delegate: Column {
                required property var modelData
                width: rounds.width
                Text {
                    x: 16
                    width: parent.width - 32
                    topPadding: 6
                    text: modelData.title
                    font.pixelSize: 14
                    font.bold: true
                    color: AppTheme.readable(AppPalette.nearBlack, AppPalette.white)
                    elide: Text.ElideRight
                }
                HubLines {
                    width: parent.width
                    lines: modelData.lines
                    note: modelData.note || ""
                    allergens: modelData.allergens || ""
                }
            }
        }
        Item {
            width: parent.width
            height: 56
            Rectangle {
                id: printRect
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                width: printLabel.implicitWidth + 28
                height: 48
                radius: 8
                color: printTouch.pressed ? AppPalette.paperPressed : AppPalette.white
                Text {
                    id: printLabel
                    anchors.centerIn: parent
                    text: "▤  " + (root.row.printText || "")
                    font.pixelSize: 16
                    font.bold: true
                    color: AppTheme.readable(root.row.busy ? AppPalette.hubGrey : AppColors.primary, printRect.color)
                }
                MouseArea {
                    id: printTouch
                    objectName: "hub.sittingPrint." + (root.row.key || "")
                    anchors.fill: parent
                    enabled: !root.row.busy
                    onClicked: if (root.st) root.st.reprintSitting(root.row.key)
                }
            }
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: AppPalette.faint
    }
}
