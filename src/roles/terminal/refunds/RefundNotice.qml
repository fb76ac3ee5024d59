import QtQuick
import QtQuick.Controls
import Tavrin.Core

// A short message of a refund at the bottom of the screen, red for a failure and green otherwise; it goes by
// itself.
Popup {
    id: root
    objectName: "refundNotice"

    onVisibleChanged: OpenDialogs.track(root, visible)
    Component.onDestruction: OpenDialogs.track(root, false)

    signal answered(var value)

    property string text: ""
    property bool failure: false
    property int durationMs: 4000

    modal: false
    closePolicy: Popup.NoAutoClose
    padding: 14
    width: parent ? Math.min(560, parent.width - 32) : 560
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? parent.height - height - 24 : 0

    background: Rectangle {
        color: root.failure ? AppPalette.red700 : AppPalette.green700
        radius: 10
    }

    contentItem: Text {
        objectName: "refundNotice.text"
        text: root.text
        color: AppPalette.white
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
