import QtQuick
import QtQuick.Controls
import Tavrin.Core
import Tavrin.Bookings

// The camera scanner as a full-screen page over the till: "Scan the card" with "Switch camera", the camera's
// picture on black, and, when the camera cannot be started, why. It answers the raw text of the first code it reads
// that is a loyalty card or a partner pass, or undefined when it is left without one; the camera is released when
// it closes. `scanners` is the till's camera scanners.
Popup {
    id: page

    property QtObject scanners: null
    signal answered(var value)
    property bool answerGiven: false

    function answer(value) {
        if (answerGiven)
            return
        answerGiven = true
        scan.release()
        answered(value)
        close()
    }

    onVisibleChanged: OpenDialogs.track(page, visible)
    Component.onDestruction: {
        OpenDialogs.track(page, false)
        scan.release()
    }
    onClosed: answer(undefined)

    objectName: "loyaltyCameraScan"
    modal: true
    dim: false
    focus: true
    closePolicy: Popup.CloseOnEscape
    x: 0
    y: 0
    width: parent ? parent.width : 800
    height: parent ? parent.height : 600
    padding: 0

    CameraScan {
        id: scan
        scanners: page.scanners
        onRecognised: text => page.answer(text)
    }

    background: Rectangle { color: "black" }

    contentItem: Item {
        Rectangle {
            id: bar
            anchors.left: parent.left
            anchors.right: parent.right
            height: 64
            color: AppTheme.darkSurface
            AppButton {
                id: back
                objectName: "camera.back"
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                kind: "text"
                backdrop: AppTheme.darkSurface
                text: "← Back"
                onClicked: page.answer(undefined)
            }
            Text {
                anchors.left: back.right
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: "Scan the card"
                color: AppTheme.darkText
                font.pixelSize: 22
                font.bold: true
            }
            AppButton {
                objectName: "camera.switch"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                kind: "text"
                backdrop: AppTheme.darkSurface
                text: "⇄"
                implicitWidth: 52
                ToolTip.visible: hovered
                ToolTip.text: "Switch camera"
                onClicked: scan.switchCamera()
            }
        }
        Text {
            objectName: "camera.failed"
            visible: scan.failed
            anchors.centerIn: parent
            width: parent.width - 48
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "The camera could not be opened. Allow camera access in Settings."
            color: "white"
            font.pixelSize: 18
        }
    }
}
