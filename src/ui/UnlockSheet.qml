import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The kiosk's unlock sheet: staff type the venue code to release the screen lock. Five wrong codes close it.
// `unlocked` tells that the code was right, just before `closed`.
Rectangle {
    id: root

    signal closed()
    signal unlocked()

    color: AppPalette.night95

    UnlockEntry {
        id: entry
        lock: KioskLock
        onUnlocked: root.unlocked()
        onCloseRequested: root.closed()
    }

    // The layer takes every touch, so nothing behind it reacts.
    MouseArea {
        anchors.fill: parent
    }

    Column {
        id: box
        anchors.centerIn: parent
        width: Math.min(420, root.width - 32)
        spacing: 16

        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Unlock this screen"
            font.pixelSize: 24
            font.bold: true
            color: "white"
        }

        Text {
            objectName: "unlockMessage"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: entry.error !== "" ? entry.error : "Enter the venue code."
            font.pixelSize: 16
            color: entry.error !== "" ? AppPalette.red300 : AppPalette.gray300
        }

        Text {
            objectName: "unlockDots"
            width: parent.width
            height: 36
            horizontalAlignment: Text.AlignHCenter
            text: "•".repeat(entry.filled)
            font.pixelSize: 30
            color: "white"
        }

        Grid {
            anchors.horizontalCenter: parent.horizontalCenter
            columns: 3
            spacing: 10
            Repeater {
                model: ["1", "2", "3", "4", "5", "6", "7", "8", "9", "←", "0", "✓"]
                Rectangle {
                    objectName: modelData === "←" ? "unlockBack" : (modelData === "✓" ? "unlockOk" : "unlockKey" + modelData)
                    width: 96
                    height: 64
                    radius: 12
                    color: modelData === "✓" ? AppTheme.success : AppPalette.gray800
                    Text {
                        anchors.centerIn: parent
                        text: modelData
                        font.pixelSize: 26
                        font.bold: true
                        color: AppTheme.labelOn(parent.color)
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            if (modelData === "←")
                                entry.back()
                            else if (modelData === "✓")
                                entry.submit()
                            else
                                entry.press(modelData)
                        }
                    }
                }
            }
        }

        AppButton {
            objectName: "unlockCancel"
            anchors.horizontalCenter: parent.horizontalCenter
            kind: "tonal"
            text: "Cancel"
            onClicked: root.closed()
        }
    }
}
