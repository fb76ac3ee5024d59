import QtQuick
import QtQuick.Controls
import Tavrin.Core

// One order of the wide list under the column titles: its number in its status colour (a cloud after it when it
// went by the cloud), where it goes, what it holds, its money and payment state, its four stages with the time and
// who did each (a stage still to come taps to move the order there), and the reprint button. A tap opens or closes
// its lines. A status that changed in the last 12 seconds tints the row.
Rectangle {
    id: root

    property var row: ({})
    property QtObject st: null
    readonly property color tone: row.colour || AppPalette.hubBlue
    readonly property real orderWidth: Math.max(120, width - 62 - 96 - 84 - 88 * 4 - 48)

    objectName: "hub.row." + (row.key || "")
    width: parent ? parent.width : 800
    height: line.height + (lines.visible ? lines.height : 0) + 1
    color: AppPalette.white

    Rectangle {
        anchors.fill: line
        color: root.tone
        opacity: root.row.tint ? 0.07 : 0
    }
    Rectangle {
        width: 4
        height: line.height
        color: root.tone
    }
    MouseArea {
        objectName: "hub.rowTap." + (root.row.key || "")
        anchors.fill: line
        onClicked: if (root.st) root.st.toggleOrder(root.row.key)
    }

    Row {
        id: line
        height: 60
        Item {
            width: 62
            height: parent.height
            Row {
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    text: root.row.num || ""
                    font.pixelSize: 16
                    font.bold: true
                    font.family: "DejaVu Sans Mono"
                    color: AppTheme.readable(root.tone, AppPalette.white)
                }
                Text {
                    visible: root.row.cloud === true
                    text: "☁"
                    font.pixelSize: 14
                    color: AppTheme.readable(root.tone, AppPalette.white)
                    opacity: 0.75
                    ToolTip.visible: cloudTip.containsMouse
                    ToolTip.text: "Went by the cloud — the hub could not be reached, so the kitchen ticket may be late"
                    MouseArea {
                        id: cloudTip
                        anchors.fill: parent
                        hoverEnabled: true
                        acceptedButtons: Qt.NoButton
                    }
                }
            }
        }
        Text {
            width: 96
            height: parent.height
            leftPadding: 8
            verticalAlignment: Text.AlignVCenter
            text: root.row.place || ""
            font.pixelSize: 14
            color: AppTheme.readable(AppPalette.nearBlack, AppPalette.white)
            elide: Text.ElideRight
        }
        Item {
            width: root.orderWidth
            height: parent.height
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.right: device.left
                anchors.verticalCenter: parent.verticalCenter
                text: (root.row.open ? "▾ " : "▸ ") + (root.row.summary || "")
                font.pixelSize: 14
                color: AppTheme.readable(AppPalette.nearBlack, AppPalette.white)
                elide: Text.ElideRight
            }
            Text {
                id: device
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width / 3)
                text: root.row.device || ""
                font.pixelSize: 13
                color: AppTheme.readable(AppPalette.hubMuted, AppPalette.white)
                elide: Text.ElideRight
            }
        }
        Column {
            width: 84
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: 8
            Text {
                text: root.row.pay || ""
                font.pixelSize: root.row.payLoud ? 13 : 12
                font.weight: root.row.payLoud ? Font.Black : Font.Bold
                color: AppTheme.readable(root.row.paid ? AppPalette.hubGreen : AppPalette.deepRed, AppPalette.white)
            }
            Text {
                width: 76
                text: root.row.moneyLine || ""
                font.pixelSize: 12
                color: AppTheme.readable(AppPalette.hubMuted, AppPalette.white)
                elide: Text.ElideRight
            }
        }
        Repeater {
            model: root.row.stages || []
            delegate: Item {
                required property var modelData
                width: 88
                height: line.height
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 8
                    visible: modelData.reached
                    Text {
                        text: modelData.time
                        font.pixelSize: 13
                        font.family: "DejaVu Sans Mono"
                        color: AppTheme.readable(AppPalette.nearBlack, AppPalette.white)
                    }
                    Text {
                        width: 78
                        visible: text !== ""
                        text: modelData.who
                        font.pixelSize: 12
                        color: AppTheme.readable(AppPalette.hubMuted, AppPalette.white)
                        elide: Text.ElideRight
                    }
                }
                Text {
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !modelData.reached
                    text: "·"
                    font.pixelSize: 28
                    font.bold: true
                    color: AppTheme.readable(modelData.rowTap ? AppColors.primary : AppPalette.faint, AppPalette.white)
                }
                MouseArea {
                    objectName: "hub.stage." + root.row.key + "." + modelData.status
                    anchors.fill: parent
                    visible: modelData.rowTap
                    onClicked: if (root.st) root.st.advance(root.row.key, modelData.status)
                }
            }
        }
        Item {
            width: 48
            height: parent.height
            Text {
                anchors.centerIn: parent
                text: "▤"
                font.pixelSize: 22
                color: AppTheme.readable(root.row.busy ? AppPalette.hubGrey : AppColors.primary, AppPalette.white)
            }
            MouseArea {
                objectName: "hub.reprint." + (root.row.key || "")
                anchors.fill: parent
                enabled: !root.row.busy
                hoverEnabled: true
                ToolTip.visible: containsMouse
                ToolTip.text: "Print customer receipt"
                onClicked: if (root.st) root.st.reprint(root.row.key)
            }
        }
    }

    HubLines {
        id: lines
        anchors.top: line.bottom
        width: parent.width
        visible: root.row.open === true
        lines: root.row.lines || []
        note: root.row.note || ""
        allergens: root.row.allergens || ""
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: AppPalette.faint
    }
}
