import QtQuick
import Tavrin.Core

// A page the till opens over its tabs whose screen comes in a later build (settings, the loyalty desk, the
// diagnostics log): its title, a line that says so, and the way back.
Rectangle {
    id: root

    property string title: ""
    signal closeRequested()

    objectName: "pagePlaceholder"
    color: AppTheme.darkBackground

    ScreenFocus {}
    Keys.onEscapePressed: event => { root.closeRequested(); event.accepted = true }
    Keys.onBackPressed: event => { root.closeRequested(); event.accepted = true }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        height: 64
        color: AppTheme.darkSurface

        AppButton {
            id: back
            objectName: "pagePlaceholderBack"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            kind: "text"
            backdrop: AppTheme.darkSurface
            text: "← Back"
            onClicked: root.closeRequested()
        }
        Text {
            anchors.left: back.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            color: AppTheme.darkText
            font.pixelSize: 22
            font.bold: true
        }
    }

    Text {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 560)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: "The " + root.title + " screen comes in a later build of the app."
        color: AppTheme.darkTextMuted
        font.pixelSize: 18
    }
}
