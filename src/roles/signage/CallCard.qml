import QtQuick
import Tavrin.Core

// The held call over the picture: a shade rising from the bottom, the number plate (breathing while a ready call
// is fresh) with "READY" or "PREPARING" at the bottom left, and "+N waiting" at the bottom right. `call` is the
// state's `mine`, `signage` the state (for how long the plate goes on pulsing).
Item {
    id: card

    property QtObject signage: null
    property var call: ({})
    property int blinkSeconds: 60
    property int waiting: 0
    property real pulse: 0

    readonly property bool ready: call ? call.ready === true : false
    readonly property string signature: call && call.signature ? call.signature : ""
    readonly property bool pulsing: pulseAnimation.running

    // Starts or stops the pulse for the call as it stands; runs when the card shows, and when the call's
    // signature or the pulse time changes.
    function sync() {
        blinkTimer.stop()
        const left = signage && visible && signature !== "" ? signage.blinkLeftMs() : 0
        if (left <= 0) {
            pulseAnimation.stop()
            pulse = 0
            return
        }
        pulseAnimation.start()
        blinkTimer.interval = Math.max(1, Math.round(left))
        blinkTimer.start()
    }

    onSignatureChanged: sync()
    onBlinkSecondsChanged: sync()
    onVisibleChanged: sync()
    Component.onCompleted: sync()
    Component.onDestruction: {
        blinkTimer.stop()
        pulseAnimation.stop()
    }

    SequentialAnimation {
        id: pulseAnimation
        loops: Animation.Infinite
        NumberAnimation { target: card; property: "pulse"; from: 0; to: 1; duration: 700 }
        NumberAnimation { target: card; property: "pulse"; from: 1; to: 0; duration: 700 }
    }

    Timer {
        id: blinkTimer
        objectName: "callBlinkTimer"
        repeat: false
        onTriggered: {
            pulseAnimation.stop()
            card.pulse = 0
        }
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: "transparent" }
            GradientStop { position: 0.12; color: "transparent" }
            GradientStop { position: 0.42; color: Qt.rgba(0, 0, 0, 0.32) }
            GradientStop { position: 0.74; color: Qt.rgba(0, 0, 0, 0.78) }
            GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.95) }
        }
    }

    Row {
        id: line
        x: 56
        y: card.height - 48 - height
        spacing: 28
        transformOrigin: Item.BottomLeft
        scale: implicitWidth > 0 ? Math.min(1, (card.width - 112) / implicitWidth) : 1

        Item {
            id: plateBox
            width: plate.width
            height: plate.height
            anchors.verticalCenter: parent.verticalCenter
            opacity: card.pulsing ? 1 - 0.45 * card.pulse : 1

            // The ready plate's amber glow.
            Rectangle {
                visible: card.ready
                anchors.fill: plate
                anchors.margins: -6
                radius: plate.radius + 6
                color: "transparent"
                border.width: 17
                border.color: Qt.rgba(0xF5 / 255, 0x9E / 255, 0x0B / 255, 0.45)
            }

            Rectangle {
                id: plate
                objectName: "callPlate"
                width: number.implicitWidth + 64
                height: number.implicitHeight + 16
                radius: card.ready ? 10 : 6
                color: card.ready ? AppPalette.amber500 : AppPalette.zinc900
                border.width: card.ready ? 4 : 1.5
                border.color: card.ready ? "white" : AppPalette.zinc700

                Text {
                    id: number
                    objectName: "callNumber"
                    anchors.centerIn: parent
                    text: card.call && card.call.callNumber !== undefined ? card.call.callNumber : ""
                    color: card.ready ? AppPalette.boardInk : AppPalette.amber500
                    font.pixelSize: card.ready ? 118 : 108
                    font.letterSpacing: card.ready ? 4 : 3
                    font.weight: Font.Black
                }
            }
        }

        Text {
            objectName: "callState"
            anchors.verticalCenter: parent.verticalCenter
            text: card.ready ? "READY" : "PREPARING"
            color: card.ready ? "white" : AppPalette.amber500
            font.pixelSize: card.ready ? 46 : 42
            font.letterSpacing: card.ready ? 6 : 5
            font.weight: Font.Black
            style: Text.Raised
            styleColor: Qt.rgba(0, 0, 0, 0.5)
        }
    }

    Text {
        objectName: "callWaiting"
        visible: card.waiting > 0
        anchors.right: parent.right
        anchors.rightMargin: 56
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 48
        text: "+" + card.waiting + " waiting"
        color: Qt.rgba(1, 1, 1, 0.54)
        font.pixelSize: 26
        font.bold: true
        font.letterSpacing: 2
    }
}
