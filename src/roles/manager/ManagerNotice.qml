import QtQuick
import Tavrin.Core

// A short message at the bottom of the manager's screens; a bad one has a red background. It goes by itself.
Rectangle {
    id: root

    property string text: ""
    property bool bad: false
    property int durationMs: 3500

    function show(message, isBad) {
        text = message
        bad = isBad === true
        visible = true
        timer.restart()
    }

    objectName: "managerNotice"
    visible: false
    z: 100
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.bottomMargin: 24
    width: parent ? Math.min(560, parent.width - 32) : 560
    height: label.implicitHeight + 28
    radius: 10
    color: bad ? AppTheme.danger : AppTheme.darkControl
    border.width: bad ? 0 : 1
    border.color: AppTheme.darkLine

    Text {
        id: label
        objectName: "managerNoticeText"
        anchors.fill: parent
        anchors.margins: 14
        text: root.text
        color: root.bad ? AppTheme.labelOn(root.color) : AppTheme.darkText
        font.pixelSize: AppTheme.bodyTextSize
        wrapMode: Text.WordWrap
        verticalAlignment: Text.AlignVCenter
    }

    Timer {
        id: timer
        interval: root.durationMs
        onTriggered: root.visible = false
    }
}
