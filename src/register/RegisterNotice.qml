import QtQuick
import Tavrin.Core

// The register's short messages: at the bottom of the screen, red for a refusal, gone after their time.
Item {
    id: root

    property string text: ""
    property bool error: false

    function show(message, isError, ms) {
        text = message
        error = isError
        timer.interval = ms
        timer.restart()
    }

    Rectangle {
        objectName: "register.notice"
        visible: timer.running
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        width: Math.min(560, parent.width - 32)
        height: label.implicitHeight + 28
        radius: 10
        color: root.error ? AppPalette.red700 : AppTheme.darkControl
        border.color: root.error ? AppPalette.red700 : AppTheme.darkLine

        Text {
            id: label
            objectName: "register.noticeText"
            x: 14
            width: parent.width - 28
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            color: root.error ? AppPalette.white : AppTheme.darkText
            font.pixelSize: 16 * AppTheme.textFactor
            wrapMode: Text.WordWrap
        }
    }

    Timer {
        id: timer
        interval: 3000
    }
}
