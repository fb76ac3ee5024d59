import QtQuick
import QtQuick.Controls
import Tavrin.Core

// What the hub status badge means, and the hub's address.
BottomSheet {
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
                color: "#009639"
                anchors.verticalCenter: parent.verticalCenter
            }
            Rectangle {
                visible: !root.connected
                width: 16
                height: 16
                radius: 8
                color: "#16A34A"
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "hubSheetTitle"
                text: root.connected ? "Running on the local network" : "Running on the cloud"
                font.pixelSize: 20
                font.bold: true
                color: "#111827"
            }
        }

        Text {
            objectName: "hubSheetText"
            width: root.availableWidth
            wrapMode: Text.WordWrap
            font.pixelSize: 15
            color: "#374151"
            text: root.connected
                  ? "The devices in this branch are talking to each other directly over its own network. Orders reach the kitchen without going near the internet, so they arrive the moment they are sent — and keep arriving if the line goes down."
                  : "The devices are talking through the cloud rather than to each other. Everything works, but each order makes a round trip to the internet first — so nothing moves while the line is down."
        }

        Rectangle {
            width: root.availableWidth
            height: rows.implicitHeight + 24
            radius: 10
            color: "#F9FAFB"
            border.color: "#E5E7EB"
            Column {
                id: rows
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 8
                Row {
                    spacing: 12
                    Text { text: "Hub address"; font.pixelSize: 14; color: "#6B7280"; width: 120 }
                    Text {
                        objectName: "hubSheetAddress"
                        text: HubStatus.masterUrl !== "" ? HubStatus.masterUrl : "Looking for one…"
                        font.pixelSize: 14
                        color: "#111827"
                    }
                }
                Row {
                    spacing: 12
                    Text { text: "Talking over"; font.pixelSize: 14; color: "#6B7280"; width: 120 }
                    Text {
                        objectName: "hubSheetOver"
                        text: root.connected ? "Local network" : "Cloud"
                        font.pixelSize: 14
                        color: "#111827"
                    }
                }
            }
        }

        Button {
            objectName: "hubSheetClose"
            width: root.availableWidth
            text: "Close"
            onClicked: root.answer(true)
        }
    }
}
