import QtQuick
import QtQuick.Controls
import Tavrin.Core

// What the hub status badge means, and the hub's address.
AppSheet {
    id: root

    property bool connected: false

    maxWidth: 640

    contentItem: Column {
        spacing: 16

        Row {
            spacing: 12
            SunStar {
                visible: root.connected
                width: 28
                height: 28
                color: AppPalette.signalGreen
                anchors.verticalCenter: parent.verticalCenter
            }
            Rectangle {
                visible: !root.connected
                width: 16
                height: 16
                radius: 8
                color: AppPalette.green600
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "hubSheetTitle"
                text: root.connected ? "Running on the local network" : "Running on the cloud"
                font.pixelSize: 20
                font.bold: true
                color: AppTheme.darkText
            }
        }

        Text {
            objectName: "hubSheetText"
            width: root.availableWidth
            wrapMode: Text.WordWrap
            font.pixelSize: 15
            color: AppPalette.gray300
            text: root.connected
                  ? "The devices in this branch are talking to each other directly over its own network. Orders reach the kitchen without going near the internet, so they arrive the moment they are sent — and keep arriving if the line goes down."
                  : "The devices are talking through the cloud rather than to each other. Everything works, but each order makes a round trip to the internet first — so nothing moves while the line is down."
        }

        Rectangle {
            width: root.availableWidth
            height: rows.implicitHeight + 24
            radius: 10
            color: AppTheme.darkField
            border.color: AppTheme.darkLine
            Column {
                id: rows
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 8
                Row {
                    spacing: 12
                    Text { text: "Hub address"; font.pixelSize: 14; color: AppTheme.darkTextMuted; width: 120 }
                    Text {
                        objectName: "hubSheetAddress"
                        text: HubStatus.masterUrl !== "" ? HubStatus.masterUrl : "Looking for one…"
                        font.pixelSize: 14
                        color: AppTheme.darkText
                    }
                }
                Row {
                    spacing: 12
                    Text { text: "Talking over"; font.pixelSize: 14; color: AppTheme.darkTextMuted; width: 120 }
                    Text {
                        objectName: "hubSheetOver"
                        text: root.connected ? "Local network" : "Cloud"
                        font.pixelSize: 14
                        color: AppTheme.darkText
                    }
                }
            }
        }

        AppButton {
            objectName: "hubSheetClose"
            width: root.availableWidth
            kind: "tonal"
            text: "Close"
            onClicked: root.answer(true)
        }
    }
}
