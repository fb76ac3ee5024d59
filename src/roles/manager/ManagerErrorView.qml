import QtQuick
import Tavrin.Core

// A failed load: a symbol, the failure's text and the key that loads again.
Item {
    id: root

    property string text: ""
    property string symbol: "☁"
    property string actionText: "Try again"
    signal retry()

    objectName: "managerErrorView"

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 14

        Text {
            visible: root.symbol !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.symbol
            font.pixelSize: 40
            color: AppTheme.darkTextMuted
        }
        Text {
            objectName: "managerErrorText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: root.text
            color: AppTheme.darkTextMuted
            font.pixelSize: AppTheme.bodyTextSize
        }
        AppButton {
            objectName: "managerRetry"
            visible: root.actionText !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            kind: "tonal"
            text: root.actionText
            onClicked: root.retry()
        }
    }
}
