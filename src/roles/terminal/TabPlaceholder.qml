import QtQuick
import Tavrin.Core
import Tavrin.TillFrame
import Tavrin.Terminal

// The page of a tab whose screen comes in a later build: its title, the home button, and a line that says so.
Rectangle {
    id: root

    property string title: ""

    objectName: "tabPlaceholder"
    color: AppTheme.darkBackground

    Rectangle {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        height: 64
        color: AppTheme.darkSurface

        PosHomeButton {
            id: home
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "tabPlaceholderTitle"
            anchors.left: home.right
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
