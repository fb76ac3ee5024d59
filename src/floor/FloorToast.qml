import QtQuick
import Tavrin.Core

// The floor's short messages: a bar at the foot of the screen for 3 s, red for a failure, else in the brand's
// colour. `show(text, error)`; a newer message replaces the one on view.
Item {
    id: root

    property int durationMs: 3000
    property string text: ""
    property bool error: false
    readonly property color fill: error ? AppPalette.red700 : AppColors.primary

    function show(message, failed) {
        root.text = message
        root.error = failed === true
        bar.visible = true
        timer.restart()
    }

    anchors.fill: parent
    z: 50

    Rectangle {
        id: bar
        objectName: "floorToast"
        visible: false
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        width: Math.min(560, parent.width - 32)
        height: message.implicitHeight + 28
        radius: 10
        color: root.fill

        Text {
            id: message
            objectName: "floorToast.text"
            anchors.centerIn: parent
            width: parent.width - 28
            wrapMode: Text.WordWrap
            text: root.text
            color: AppTheme.labelOn(root.fill)
            font.pixelSize: 16 * AppTheme.textFactor
        }
    }

    Timer {
        id: timer
        interval: root.durationMs
        onTriggered: bar.visible = false
    }
}
