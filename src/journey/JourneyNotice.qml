import QtQuick
import QtQuick.Controls
import Tavrin.Core

// The journey's short messages at the foot of the screen: plain, red for a failure, green for a move; each goes
// by itself after its time. `show(text, colour, ms)`.
Popup {
    id: journeyNotice

    property string text: ""
    property color tone: AppTheme.darkText

    function show(text, colour, ms) {
        journeyNotice.text = text
        tone = colour && colour !== "" ? colour : AppTheme.darkText
        timer.interval = ms > 0 ? ms : 4000
        open()
        timer.restart()
    }

    objectName: "journeyNotice"
    onVisibleChanged: OpenDialogs.track(journeyNotice, visible)
    Component.onDestruction: OpenDialogs.track(journeyNotice, false)
    modal: false
    closePolicy: Popup.NoAutoClose
    padding: 14
    width: parent ? Math.min(560, parent.width - 32) : 560
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? parent.height - height - 24 : 0
    background: Rectangle {
        color: AppTheme.darkControl
        border.color: journeyNotice.tone
        border.width: 1.5
        radius: 10
    }
    contentItem: Text {
        objectName: "journeyNoticeText"
        text: journeyNotice.text
        color: AppTheme.readable(journeyNotice.tone, AppTheme.darkControl)
        font.pixelSize: 16
        wrapMode: Text.WordWrap
    }
    Timer {
        id: timer
        onTriggered: journeyNotice.close()
    }
}
