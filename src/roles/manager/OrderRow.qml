import QtQuick
import Tavrin.Core

// One order of Today: time, number, allergens, what kind of order, its status and its amount.
Rectangle {
    id: root

    property var row: ({})
    readonly property color chip: {
        switch (row.statusKey) {
        case "preparing": return AppPalette.amber700
        case "ready": return AppPalette.green700
        case "delivered": return AppPalette.gray600
        case "cancelled": return AppTheme.danger
        default: return AppColors.primary
        }
    }

    implicitHeight: Math.max(64, content.implicitHeight + 20)
    color: "transparent"

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: AppTheme.darkLine
    }

    Row {
        id: content
        anchors.verticalCenter: parent.verticalCenter
        x: 16
        width: parent.width - 32
        spacing: 12

        Text {
            width: 52
            text: root.row.time || ""
            color: AppTheme.darkTextMuted
            font.pixelSize: AppTheme.bodyTextSize
        }
        Column {
            width: parent.width - 52 - status.width - amount.width - 36
            spacing: 4
            Row {
                spacing: 8
                Text {
                    text: root.row.number || ""
                    color: AppTheme.darkText
                    font.pixelSize: AppTheme.bodyTextSize
                    font.weight: Font.Bold
                }
                Rectangle {
                    visible: (root.row.allergens || "") !== ""
                    height: allergy.implicitHeight + 6
                    width: allergy.implicitWidth + 12
                    radius: 6
                    color: AppTheme.danger
                    Text {
                        id: allergy
                        anchors.centerIn: parent
                        text: "⚠ " + (root.row.allergens || "")
                        color: AppTheme.labelOn(AppTheme.danger)
                        font.pixelSize: 13
                        font.weight: Font.Bold
                    }
                }
            }
            Text {
                width: parent.width
                text: root.row.detail || ""
                visible: text !== ""
                color: AppTheme.darkTextMuted
                font.pixelSize: 14
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        Rectangle {
            id: status
            anchors.verticalCenter: parent.verticalCenter
            width: statusText.implicitWidth + 16
            height: statusText.implicitHeight + 8
            radius: 8
            color: root.chip
            Text {
                id: statusText
                anchors.centerIn: parent
                text: root.row.status || ""
                color: AppTheme.labelOn(root.chip)
                font.pixelSize: 13
                font.weight: Font.Bold
            }
        }
        Text {
            id: amount
            anchors.verticalCenter: parent.verticalCenter
            text: root.row.amount || ""
            color: AppTheme.darkText
            font.pixelSize: AppTheme.bodyTextSize
            font.weight: Font.Bold
        }
    }
}
