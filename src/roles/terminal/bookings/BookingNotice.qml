import QtQuick
import QtQuick.Controls
import Tavrin.Core

// A short message at the bottom of the screen that goes by itself after `durationMs`; red when `error`.
Popup {
    id: root

    onVisibleChanged: OpenDialogs.track(root, visible)
    Component.onDestruction: OpenDialogs.track(root, false)

    signal answered(var value)

    property string text: ""
    property bool error: false
    property int durationMs: 4000

    objectName: "bookingNotice"
    modal: false
    closePolicy: Popup.NoAutoClose
    padding: 14
    width: parent ? Math.min(560, parent.width - 32) : 560
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? parent.height - height - 24 : 0

    background: Rectangle {
        color: root.error ? AppPalette.darkRedFill : AppTheme.darkControl
        border.color: root.error ? AppPalette.red700 : AppTheme.darkLine
        radius: 10
    }

    contentItem: Text {
        objectName: "bookingNoticeText"
        text: root.text
        color: root.error ? AppTheme.readable(AppPalette.red300, AppPalette.darkRedFill) : AppTheme.darkText
        font.pixelSize: 16
        font.bold: root.error
        wrapMode: Text.WordWrap
    }

    Timer {
        interval: root.durationMs
        running: root.opened
        onTriggered: root.close()
    }

    onClosed: root.answered(true)
}
