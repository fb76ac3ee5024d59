import QtQuick
import Tavrin.Core

// The settings' notice at the bottom of the screen, shown for the time given and gone by itself; a failure shows
// in red. `show(text, ms, error)`.
Rectangle {
    id: notice

    property string text: ""
    property bool error: false

    function show(text, ms, error) {
        if (text === "")
            return
        notice.text = text
        notice.error = error
        timer.interval = Math.max(1, ms)
        notice.visible = true
        timer.restart()
    }

    objectName: "settingsNotice"
    visible: false
    z: 100
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.bottomMargin: 24
    width: parent ? Math.min(560, parent.width - 32) : 560
    height: label.implicitHeight + 28
    radius: 10
    color: notice.error ? AppPalette.red800 : AppTheme.darkControl
    border.width: 1
    border.color: notice.error ? AppPalette.red700 : AppTheme.darkLine

    Text {
        id: label
        objectName: "settingsNoticeText"
        anchors.centerIn: parent
        width: parent.width - 28
        text: notice.text
        color: notice.error ? AppPalette.white : AppTheme.darkText
        font.pixelSize: 16
        wrapMode: Text.Wrap
    }

    Timer {
        id: timer
        onTriggered: notice.visible = false
    }
}
