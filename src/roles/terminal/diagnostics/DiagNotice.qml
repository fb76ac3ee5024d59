import QtQuick
import Tavrin.Core

// The diagnostics screens' notice at the bottom of the screen, gone by itself after the time given; a failure
// shows on red. `show(text, ms, bad)`. Its text is named `<objectName>Text` for tests.
Rectangle {
    id: notice

    property string text: ""
    property bool bad: false

    function show(text, ms, bad) {
        if (text === "")
            return
        notice.text = text
        notice.bad = bad === true
        timer.interval = Math.max(1, ms)
        notice.visible = true
        timer.restart()
    }

    visible: false
    z: 100
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.bottomMargin: 24
    width: parent ? Math.min(560, parent.width - 32) : 560
    height: label.implicitHeight + 28
    radius: 10
    color: notice.bad ? AppPalette.red800 : AppTheme.darkControl
    border.width: 1
    border.color: notice.bad ? AppPalette.red700 : AppTheme.darkLine

    Text {
        id: label
        objectName: notice.objectName + "Text"
        anchors.centerIn: parent
        width: parent.width - 28
        text: notice.text
        color: notice.bad ? AppPalette.white : AppTheme.darkText
        font.pixelSize: 16
        wrapMode: Text.Wrap
    }

    Timer {
        id: timer
        onTriggered: notice.visible = false
    }
}
