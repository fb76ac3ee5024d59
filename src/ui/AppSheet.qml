import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The application's sheet: a dark panel that rises from the bottom of the window (or, with `centred`, stands in
// its middle) over a dimmed screen. Put its content in `contentItem`, built from AppButton, AppTextField and
// texts in `AppTheme.darkText` / `darkTextMuted`.
//
//   AppSheet {
//       id: sheet
//       contentItem: Column { ... AppButton { text: "Done"; onClicked: sheet.answer(true) } }
//       onAnswered: value => { if (value !== undefined) ... }
//   }
//   sheet.open()
//
// It answers once per opening through `answered(value)`: the value given to `answer(value)`, or undefined when it
// was dismissed (a tap outside, the back key or Escape, a drag downwards). Properties:
//   dismissable     false: only `answer` closes it (default true)
//   centred         a dialog in the middle instead of a sheet at the bottom (default false)
//   maxWidth        its widest (default 640; a centred one also stays 44 px from each side of the window)
//   maxHeightShare  its tallest, as a share of the window's height (default 0.9)
Popup {
    id: sheet

    // Reported to the count of open dialogs and sheets.
    onVisibleChanged: OpenDialogs.track(sheet, visible)
    Component.onDestruction: OpenDialogs.track(sheet, false)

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
    padding: 24
    topPadding: centred ? padding : padding + 8
    width: parent ? Math.min(maxWidth, centred ? parent.width - 88 : parent.width) : maxWidth
    height: parent ? Math.min(implicitHeight, parent.height * maxHeightShare) : implicitHeight
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? (centred ? Math.round((parent.height - height) / 2) : parent.height - height) : 0
    font.pixelSize: AppTheme.bodyTextSize

    Overlay.modal: Rectangle {
        color: AppTheme.scrim
    }

    background: Rectangle {
        color: AppTheme.darkSurface
        radius: 16
        border.width: 1
        border.color: AppTheme.darkLine

        // The bottom corners of a bottom sheet stay square.
        Rectangle {
            visible: !sheet.centred
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }

        // The grip of a bottom sheet.
        Rectangle {
            visible: !sheet.centred && sheet.dismissable
            anchors.horizontalCenter: parent.horizontalCenter
            y: 12
            width: 40
            height: 4
            radius: 2
            color: AppTheme.darkTextMuted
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
