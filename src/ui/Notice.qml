import QtQuick
import QtQuick.Controls
import Tavrin.Core

// A short message at the bottom of the screen that goes by itself after `durationMs`.
Popup {
    id: root

    // Reported to the count of open dialogs and sheets.
    onVisibleChanged: OpenDialogs.track(root, visible)
    Component.onDestruction: OpenDialogs.track(root, false)

    signal answered(var value)

    property string text: ""
    property int durationMs: 4000

    modal: false
    closePolicy: Popup.NoAutoClose
    padding: 14
    width: parent ? Math.min(560, parent.width - 32) : 560
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? parent.height - height - 24 : 0

    background: Rectangle {
        color: AppTheme.darkControl
        border.color: AppTheme.darkLine
        radius: 10
    }

    contentItem: Text {
        objectName: "noticeText"
        text: root.text
        color: AppTheme.darkText
        font.pixelSize: 16
        wrapMode: Text.WordWrap
    }

    Timer {
        interval: root.durationMs
        running: root.opened
        onTriggered: root.close()
    }

    onClosed: root.answered(true)
}
