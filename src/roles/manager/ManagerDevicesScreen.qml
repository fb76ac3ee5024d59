import QtQuick
import Tavrin.Core
import Tavrin.Manager

// Devices: every device of the shop, whether it is online now, and the sheet of the few things a manager sets
// per device.
Item {
    id: root

    property QtObject session: null
    readonly property alias devices: devices
    readonly property alias sheet: sheet

    objectName: "devicesView"

    DevicesEditorState {
        id: devices
        session: root.session
        onNotice: (text, bad) => notice.show(text, bad)
    }

    function iconOf(kind) {
        switch (kind) {
        case "till": return "▭"
        case "kitchen": return "♨"
        case "phone": return "▯"
        case "kiosk": return "⌂"
        case "screen": return "▢"
        default: return "◇"
        }
    }

    ManagerErrorView {
        anchors.fill: parent
        visible: devices.error !== ""
        symbol: ""
        text: devices.error
        onRetry: devices.load()
    }

    BusyIndicatorDots {
        anchors.centerIn: parent
        visible: devices.error === "" && !devices.ready
    }

    ListView {
        id: list
        objectName: "devices.list"
        anchors.fill: parent
        anchors.margins: 16
        visible: devices.error === "" && devices.ready
        clip: true
        spacing: 10
        model: devices.rows
        onDragEnded: if (verticalOvershoot < -70) devices.load()

        header: Text {
            objectName: "devices.summary"
            bottomPadding: 10
            text: devices.summary
            color: AppTheme.darkTextMuted
            font.pixelSize: AppTheme.bodyTextSize
        }

        delegate: Rectangle {
            id: card
            required property var modelData
            required property int index
            objectName: "devices.card." + index
            width: list.width
            height: 76
            radius: 12
            color: AppTheme.darkSurface
            border.width: 1
            border.color: AppTheme.darkLine

            MouseArea {
                anchors.fill: parent
                onClicked: sheet.openFor(devices.edit(card.index))
            }
            Text {
                id: icon
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                text: root.iconOf(card.modelData.icon)
                color: AppTheme.darkTextMuted
                font.pixelSize: 24
            }
            Column {
                anchors.left: icon.right
                anchors.leftMargin: 14
                anchors.right: state.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    width: parent.width
                    text: card.modelData.name
                    color: AppTheme.darkText
                    font.pixelSize: AppTheme.bodyTextSize
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                }
                Text {
                    width: parent.width
                    text: card.modelData.detail
                    color: AppTheme.darkTextMuted
                    font.pixelSize: 14
                    elide: Text.ElideRight
                }
            }
            Column {
                id: state
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                Row {
                    anchors.right: parent.right
                    spacing: 6
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 10
                        height: 10
                        radius: 5
                        color: card.modelData.dot === "online" ? AppPalette.green500
                               : card.modelData.dot === "revoked" ? AppTheme.danger : AppTheme.darkTextMuted
                    }
                    Text {
                        text: card.modelData.status
                        color: AppTheme.darkText
                        font.pixelSize: 14
                    }
                }
                Text {
                    anchors.right: parent.right
                    visible: text !== ""
                    text: card.modelData.seen
                    color: AppTheme.darkTextMuted
                    font.pixelSize: 13
                }
            }
        }
    }

    DeviceSheet {
        id: sheet
    }

    ManagerNotice {
        id: notice
    }
}
