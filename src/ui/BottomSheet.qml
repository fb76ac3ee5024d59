import QtQuick
import QtQuick.Controls

// A sheet that rises from the bottom of the window (or, with `centred`, a dialog in its middle) over a dimmed
// screen. It answers once through `answered(value)`: the value given to `answer`, or undefined when it was
// dismissed by a tap outside, the back key or a drag downwards.
Popup {
    id: sheet

    signal answered(var value)

    property bool dismissable: true
    property bool centred: false
    property real maxWidth: 640
    property real maxHeightShare: 0.9
    property bool answerGiven: false

    function answer(value) {
        if (answerGiven)
            return
        answerGiven = true
        answered(value)
        close()
    }

    modal: true
    dim: true
    focus: true
    closePolicy: dismissable ? (Popup.CloseOnPressOutside | Popup.CloseOnEscape) : Popup.NoAutoClose
    padding: 20
    width: parent ? Math.min(maxWidth, parent.width) : maxWidth
    height: parent ? Math.min(implicitHeight, parent.height * maxHeightShare) : implicitHeight
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? (centred ? Math.round((parent.height - height) / 2) : parent.height - height) : 0

    background: Rectangle {
        color: "white"
        radius: 16

        // The bottom corners of a bottom sheet stay square.
        Rectangle {
            visible: !sheet.centred
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }

        DragHandler {
            target: null
            xAxis.enabled: false
            enabled: sheet.dismissable && !sheet.centred
            onActiveChanged: if (!active && translation.y > 80) sheet.close()
        }
    }

    onAboutToShow: answerGiven = false
    onClosed: {
        if (!answerGiven) {
            answerGiven = true
            answered(undefined)
        }
    }
}
